;(function () {
  const __KABUK_INVOKE_KEY__ = __TEMPLATE_invoke_key__
  const osName = __TEMPLATE_os_name__
  // The host never answers the channel-fetch command through a channel; the posted message marks
  // every call that comes that way, so the transport sends it like any other command.
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__

  function ipcReplacer(_key, value) {
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if (typeof value === 'object' && value !== null && '__KABUK_TO_IPC_KEY__' in value) {
      return value.__KABUK_TO_IPC_KEY__()
    }
    return value
  }

  const processIpcMessage = __RAW_process_ipc_message_fn__

  // Once a request over the custom protocol has failed, this document uses the message channel.
  let customProtocolIpcFailed = false

  function readAnswer(response, callback, error) {
    const callbackId = response.headers.get('Kabuk-Response') === 'ok' ? callback : error
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    let body
    switch (contentType) {
      case 'application/json':
        body = response.json()
        break
      case 'text/plain':
        body = response.text()
        break
      default:
        body = response.arrayBuffer()
    }
    return body.then((value) => ({ callbackId, value }))
  }

  function sendOverCustomProtocol(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = new Headers((options && options.headers) || {})
    headers.set('Content-Type', contentType)
    headers.set('Kabuk-Callback', callback)
    headers.set('Kabuk-Error', error)
    headers.set('Kabuk-Invoke-Key', __KABUK_INVOKE_KEY__)
    const address = window.__KABUK_INTERNALS__.convertFileSrc(cmd, 'ipc')
    fetch(address, { method: 'POST', body: data, headers })
      .then((response) => readAnswer(response, callback, error))
      .then(
        ({ callbackId, value }) => {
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
