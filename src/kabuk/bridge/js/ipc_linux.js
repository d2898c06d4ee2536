Object.defineProperty(window, 'ipc', {
  value: Object.freeze(Object.defineProperty({}, 'postMessage', {
    value: function postMessage(message) {
      window.webkit.messageHandlers.ipc.postMessage(message)
    }
  }))
})
