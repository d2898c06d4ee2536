function deepFreeze(object) {
  for (const name of Reflect.ownKeys(object)) {
    const value = object[name]
    if ((value && typeof value === 'object') || typeof value === 'function') {
      deepFreeze(value)
    }
  }
  return Object.freeze(object)
}

Object.defineProperty(window.__KABUK_INTERNALS__, '__KABUK_PATTERN__', {
  value: deepFreeze({ pattern: __TEMPLATE_pattern__ })
})
