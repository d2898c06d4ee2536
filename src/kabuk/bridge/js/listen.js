;(function () {
  const objectName = __TEMPLATE_listeners_object_name__
  const event = __TEMPLATE_event__
  if (!Object.prototype.hasOwnProperty.call(window, objectName)) {
    Object.defineProperty(window, objectName, { value: Object.create(null) })
  }
  const listeners = window[objectName]
  if (!Object.prototype.hasOwnProperty.call(listeners, event)) {
    Object.defineProperty(listeners, event, { value: Object.create(null) })
  }
  // Configurable, so that a later registration under the same identifier replaces it.
  Object.defineProperty(listeners[event], __TEMPLATE_event_id__, {
    value: { target: __TEMPLATE_target__, handlerId: __TEMPLATE_handler_id__ },
    configurable: true
  })
})()
