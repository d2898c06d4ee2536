function processIpcMessage(payload) {
  // Bytes go as the body itself. A plain Array goes as the bytes of its values when every value
  // is a byte; handing the Array to fetch would send its comma-joined text instead.
  if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
    return { contentType: 'application/octet-stream', data: payload }
  }
  if (Array.isArray(payload) && payload.every((value) => Number.isInteger(value) && value >= 0 && value <= 255)) {
    return { contentType: 'application/octet-stream', data: Uint8Array.from(payload) }
  }
  return { contentType: 'application/json', data: JSON.stringify(payload, ipcReplacer) }
}
