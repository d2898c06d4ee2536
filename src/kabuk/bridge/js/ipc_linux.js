;(function () {
  // The engine's function, taken before any script of the page can replace it.
  const handlers = window.webkit && window.webkit.messageHandlers
  const handler = handlers && handlers.ipc
  const post = handler ? handler.postMessage.bind(handler) : undefined
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze(Object.defineProperty({}, 'postMessage', {
      value: function postMessage(message) {
        post(message)
      }
    }))
  })
})()
