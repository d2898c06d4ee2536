;(function () {
  // The engine's function, taken before any script of the page can replace it.
  const webview = window.chrome && window.chrome.webview
  const post = webview ? webview.postMessage.bind(webview) : undefined
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze(Object.defineProperty({}, 'postMessage', {
      value: function postMessage(message) {
        post(message)
      }
    }))
  })
})()
