;(function () {
  const __KABUK_INVOKE_KEY__ = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  // The host never answers the channel-fetch command through a channel; the posted message marks
  // every call that comes that way, so the transport sends it like any other command.
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__

  function ipcReplacer(_key, value) {
    // Most values on the way are primitives, which are never converted.
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
      return value
    }
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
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
  function readBody(response) {
    const contentType = response.headers.get('Content-Type')
    const comma = contentType === null ? -1 : contentType.indexOf(',')
    switch (comma < 0 ? contentType : contentType.slice(0, comma)) {
      case 'application/json':
        return response.json()
      case 'text/plain':
        return response.text()
      default:
        return response.arrayBuffer()
    }
  }

  function sendOverCustomProtocol(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = new Headers((options && options.headers) || undefined)
    headers.set('Content-Type', contentType)
    headers.set('Kabuk-Callback', callback)
    headers.set('Kabuk-Error', error)
    headers.set('Kabuk-Invoke-Key', __KABUK_INVOKE_KEY__)
    const address = window.__KABUK_INTERNALS__.convertFileSrc(cmd, 'ipc')
    // The outcome header picks the callback; the body is read by its content type.
    let callbackId
    fetch(address, { method: 'POST', body: data, headers })
      .then((response) => {
        callbackId = response.headers.get('Kabuk-Response') === 'ok' ? callback : error
        return readBody(response)
      })
      .then(
        (value) => {
          window.__KABUK_INTERNALS__.runCallback(callbackId, value)
        },
        (failure) => {
          console.warn(
            `Kabuk: the IPC custom protocol failed (${osName}); this page uses the message channel from now on.`,
            failure
          )
          customProtocolIpcFailed = true
          sendIpcMessage(message)
        }
      )
  }

  function sendOverMessageChannel(message) {
    const { cmd, callback, error, payload, options } = message
    const text = JSON.stringify(
      {
        cmd,
        callback,
        error,
        options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
        __KABUK_INVOKE_KEY__
      },
      ipcReplacer
    )
    window.ipc.postMessage(text)
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendOverMessageChannel(message)
    } else {
      sendOverCustomProtocol(message)
    }
  }

  Object.defineProperty(window.__KABUK_INTERNALS__, 'postMessage', {
    value: function postMessage(message) {
      sendIpcMessage(message)
    }
  })
})()
