Object.defineProperty(window, '__KABUK_EVENT_PLUGIN_INTERNALS__', {
  value: Object.defineProperty({}, 'unregisterListener', {
    value: __RAW_unregister_listener_function__
  })
})
