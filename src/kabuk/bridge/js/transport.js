;(function () {
  const __KABUK_INVOKE_KEY__ = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  // The host never answers the channel-fetch command through a channel; the posted message marks
  // every call that comes that way, so the transport sends it like any other command.
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__

  // Everything the transport calls is taken now, before any script of the page runs. A page may
  // replace the globals and prototype methods afterwards; the bridge keeps sending with the
  // engine's own, so no function of the page ever sees the key. Records that carry the key have
  // no prototype, so that no setter or getter a page puts on Object.prototype runs for them.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call)
  const engineFetch = window.fetch
  const EngineHeaders = window.Headers
  const headerEntries = uncurry(EngineHeaders.prototype.entries)
  const nextHeader = uncurry(Object.getPrototypeOf(new EngineHeaders().entries()).next)
  const getHeader = uncurry(EngineHeaders.prototype.get)
  const responseHeaders = uncurry(Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get)
  const readJson = uncurry(Response.prototype.json)
  const readText = uncurry(Response.prototype.text)
  const readBytes = uncurry(Response.prototype.arrayBuffer)
  const then = uncurry(Promise.prototype.then)
  const indexOf = uncurry(String.prototype.indexOf)
  const slice = uncurry(String.prototype.slice)
  const every = uncurry(Array.prototype.every)
  const mapEntries = uncurry(Map.prototype.entries)
  const isInstance = uncurry(Function.prototype[Symbol.hasInstance])
  const stringify = JSON.stringify
  const fromEntries = Object.fromEntries
  const arrayFrom = Array.from
  const isArray = Array.isArray
  const isView = ArrayBuffer.isView
  const isInteger = Number.isInteger
  const bytesFrom = Uint8Array.from.bind(Uint8Array)
  const EngineMap = Map
  const EngineUint8Array = Uint8Array
  const EngineArrayBuffer = ArrayBuffer
  const postToChannel = window.ipc.postMessage
  const internals = window.__KABUK_INTERNALS__

  function ipcReplacer(_key, value) {
    // Most values on the way are primitives, which are never converted.
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
      return value
    }
    if (isInstance(EngineMap, value)) {
      return fromEntries(mapEntries(value))
    }
    if (isInstance(EngineUint8Array, value)) {
      return arrayFrom(value)
    }
    if (isInstance(EngineArrayBuffer, value)) {
      return arrayFrom(new EngineUint8Array(value))
    }
    if (typeof value === 'object' && '__KABUK_TO_IPC_KEY__' in value) {
      return value.__KABUK_TO_IPC_KEY__()
    }
    return value
  }

  const processIpcMessage = __RAW_process_ipc_message_fn__

  // Once a request over the custom protocol has failed, this document uses the message channel.
  let customProtocolIpcFailed = false

  // Reads the answer's body by its content type, cut at the first comma.
  function readBody(response, contentType) {
    const comma = contentType === null ? -1 : indexOf(contentType, ',')
    switch (comma < 0 ? contentType : slice(contentType, 0, comma)) {
      case 'application/json':
        return readJson(response)
      case 'text/plain':
        return readText(response)
      default:
        return readBytes(response)
    }
  }

  // The page's headers first, in whatever form its Headers constructor accepts; the bridge's own
  // replace any of the same name. Header names come out of the engine's Headers in lower case.
  function mergedHeaders(pageHeaders, contentType, callback, error) {
    const headers = { __proto__: null }
    const entries = headerEntries(new EngineHeaders(pageHeaders))
    for (let entry = nextHeader(entries); !entry.done; entry = nextHeader(entries)) {
      headers[entry.value[0]] = entry.value[1]
    }
    headers['content-type'] = contentType
    headers['kabuk-callback'] = callback
    headers['kabuk-error'] = error
    headers['kabuk-invoke-key'] = __KABUK_INVOKE_KEY__
    return headers
  }

  function sendOverCustomProtocol(cmd, callback, error, payload, options) {
    const { contentType, data } = processIpcMessage(payload)
    const pageHeaders = options && options.headers
    const headers = pageHeaders
      ? mergedHeaders(pageHeaders, contentType, callback, error)
      : {
          __proto__: null,
          'content-type': contentType,
          'kabuk-callback': callback,
          'kabuk-error': error,
          'kabuk-invoke-key': __KABUK_INVOKE_KEY__
        }
    const address = internals.convertFileSrc(cmd, 'ipc')
    const request = { __proto__: null, method: 'POST', body: data, headers }
    const fallBack = (failure) => {
      console.warn(
        `Kabuk: the IPC custom protocol failed (${osName}); this page uses the message channel from now on.`,
        failure
      )
      customProtocolIpcFailed = true
      sendOverMessageChannel(cmd, callback, error, payload, options)
    }
    // The outcome header picks the callback; the body is read by its content type. Nothing waits
    // for the promises these handlers return, so an exception of the page's own callback inside
    // runCallback stays the page's and is no failure of the request.
    then(
      engineFetch(address, request),
      (response) => {
        let callbackId
        let body
        try {
          const answerHeaders = responseHeaders(response)
          callbackId = getHeader(answerHeaders, 'Kabuk-Response') === 'ok' ? callback : error
          body = readBody(response, getHeader(answerHeaders, 'Content-Type'))
        } catch (failure) {
          fallBack(failure)
          return
        }
        then(
          body,
          (value) => {
            internals.runCallback(callbackId, value)
          },
          fallBack
        )
      },
      fallBack
    )
  }

  function sendOverMessageChannel(cmd, callback, error, payload, options) {
    const text = stringify(
      {
        __proto__: null,
        cmd,
        callback,
        error,
        options: { __proto__: null, ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
        __KABUK_INVOKE_KEY__
      },
      ipcReplacer
    )
    postToChannel(text)
  }

  function send(cmd, callback, error, payload, options) {
    if (customProtocolIpcFailed) {
      sendOverMessageChannel(cmd, callback, error, payload, options)
    } else {
      sendOverCustomProtocol(cmd, callback, error, payload, options)
    }
  }

  Object.defineProperty(internals, 'postMessage', {
    value: function postMessage(message) {
      send(message.cmd, message.callback, message.error, message.payload, message.options)
    }
  })
  // For invoke, which calls it without building a message; the core script takes it away again
  // before any script of the page runs.
  Object.defineProperty(internals, '__KABUK_SEND__', { value: send, configurable: true })
})()
