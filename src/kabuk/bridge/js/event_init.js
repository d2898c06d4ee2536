Object.defineProperty(window, __TEMPLATE_listeners_function_name__, {
  value: function (eventData, ids) {
    const listenersObject = window[__TEMPLATE_listeners_object_name__]
    const listeners = listenersObject ? listenersObject[eventData.event] : undefined
    if (!listeners) {
      return
    }
    for (const id of ids) {
      const listener = listeners[id]
      if (listener) {
        eventData.id = id
        window.__KABUK_INTERNALS__.runCallback(listener.handlerId, eventData)
      }
    }
  }
})
