const pattern = window.__KABUK_INTERNALS__.__KABUK_PATTERN__.pattern

Object.defineProperty(window.__KABUK_INTERNALS__, 'ipc', {
  value: Object.freeze(function ipc(message) {
    if (pattern !== 'brownfield') {
      throw new TypeError(`Kabuk: unknown IPC pattern ${pattern}`)
    }
    window.__KABUK_INTERNALS__.postMessage(message)
  })
})
