function unregisterListener(event, eventId) {
  const listenersObject = window[__TEMPLATE_listeners_object_name__]
  const listeners = listenersObject ? listenersObject[event] : undefined
  const listener = listeners ? listeners[eventId] : undefined
  if (listener) {
    window.__KABUK_INTERNALS__.unregisterCallback(listener.handlerId)
  }
}
