;(function () {
  __RAW_unregister_listener_function__
  unregisterListener(__TEMPLATE_event__, __TEMPLATE_event_id__)
})()
