;(function () {
  Object.defineProperty(window, 'isKabuk', { value: true })
  if (!Object.prototype.hasOwnProperty.call(window, '__KABUK_INTERNALS__')) {
    const internals = Object.defineProperty({}, 'plugins', { value: {} })
    Object.defineProperty(window, '__KABUK_INTERNALS__', { value: internals })
  }
})()
