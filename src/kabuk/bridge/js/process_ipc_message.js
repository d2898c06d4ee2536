function processIpcMessage(payload) {
  // Bytes go as the body itself. A plain Array goes as the bytes of its values when every value
  // is a byte, and as JSON otherwise: handed to fetch as it is, an Array would be sent as its
  // comma-joined text ("1,2,3") under the octet-stream label.
  if (isInstance(EngineArrayBuffer, payload) || isView(payload)) {
    return { contentType: 'application/octet-stream', data: payload }
  }
  if (isArray(payload) && every(payload, (value) => isInteger(value) && value >= 0 && value <= 255)) {
    return { contentType: 'application/octet-stream', data: bytesFrom(payload) }
  }
  return { contentType: 'application/json', data: stringify(payload, ipcReplacer) }
}
