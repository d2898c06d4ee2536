const osName = __TEMPLATE_os_name__
const protocolScheme = __TEMPLATE_protocol_scheme__
const internals = window.__KABUK_INTERNALS__
const callbacks = new Map()
// Taken before any script of the page runs: the transport builds its addresses here.
const encodePathSegment = encodeURIComponent

function define(name, value) {
  Object.defineProperty(internals, name, { value })
}

function convertFileSrc(filePath, protocol = 'asset') {
  const path = encodePathSegment(filePath)
  return osName === 'windows'
    ? `${protocolScheme}://${protocol}.localhost/${path}`
    : `${protocol}://localhost/${path}`
}

function unregisterCallback(id) {
  callbacks.delete(id)
}

// Callback identifiers are words from the page's cryptographic random source, one fresh word
// per registration. They are drawn 64 at a time, since every draw is a call into the engine.
const randomWords = new Uint32Array(64)
let nextRandomWord = randomWords.length

function drawCallbackIdentifier() {
  if (nextRandomWord === randomWords.length) {
    window.crypto.getRandomValues(randomWords)
    nextRandomWord = 0
  }
  return randomWords[nextRandomWord++]
}

function transformCallback(callback, once = false) {
  const identifier = drawCallbackIdentifier()
  callbacks.set(identifier, (data) => {
    if (once) {
      unregisterCallback(identifier)
    }
    return callback && callback(data)
  })
  return identifier
}

function runCallback(id, data) {
  const callback = callbacks.get(id)
  if (callback) {
    callback(data)
  } else {
    console.warn(
      `Kabuk: no callback is registered under id ${id}. This can happen when the page was reloaded ` +
        'while the C++ host was still running an asynchronous command.'
    )
  }
}

// With the brownfield pattern the dispatcher hands every message unchanged to the transport, so
// invoke gives its calls to the transport's send function itself.
const send = internals.__KABUK_SEND__
delete internals.__KABUK_SEND__
const sendsDirectly = internals.__KABUK_PATTERN__.pattern === 'brownfield'

// Each call's two one-shot wrappers remove their own entry, settle the promise, then remove their
// partner's, as transformCallback's one-shot wrappers around such callbacks would.
function invoke(cmd, payload = {}, options) {
  return new Promise((resolve, reject) => {
    const callback = drawCallbackIdentifier()
    callbacks.set(callback, (result) => {
      callbacks.delete(callback)
      resolve(result)
      callbacks.delete(error)
    })
    const error = drawCallbackIdentifier()
    callbacks.set(error, (failure) => {
      callbacks.delete(error)
      reject(failure)
      callbacks.delete(callback)
    })
    if (sendsDirectly) {
      send(cmd, callback, error, payload, options)
    } else {
      internals.ipc({ cmd, callback, error, payload, options })
    }
  })
}

define('convertFileSrc', convertFileSrc)
define('transformCallback', transformCallback)
define('unregisterCallback', unregisterCallback)
define('runCallback', runCallback)
define('callbacks', callbacks)
define('invoke', invoke)
