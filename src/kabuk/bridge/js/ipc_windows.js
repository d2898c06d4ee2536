Object.defineProperty(window, 'ipc', {
  value: Object.freeze(Object.defineProperty({}, 'postMessage', {
    value: function postMessage(message) {
      window.chrome.webview.postMessage(message)
    }
  }))
})
