'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { openDocument, settle, bytes, invokeKey } = require('./window.js')

const answer = (body, headers = {}, status = 200) => () => new Response(body, { status, headers })
const refusal = (cmd) => answer(JSON.stringify(`Command ${cmd} not allowed by ACL`), {
  'Kabuk-Response': 'error',
  'Content-Type': 'application/json'
})

// Values of the page's realm, copied into this one so that they compare with deepEqual; byte
// buffers and errors are kept as they are.
function local(value) {
  if (value === undefined || value instanceof Error || ArrayBuffer.isView(value)) return value
  const name = value && value.constructor && value.constructor.name
  if (name === 'ArrayBuffer' || name === 'TypeError' || name === 'Error') return value
  return JSON.parse(JSON.stringify(value))
}

// Runs `source` (an expression giving a promise) in the page and reports how it settled.
async function outcome(page, source) {
  page.eval(`window.__outcome = (${source}).then((value) => ({ resolved: value }), (reason) => ({ rejected: reason }))`)
  const settled = await page.window.__outcome
  return 'resolved' in settled ? { resolved: local(settled.resolved) } : { rejected: local(settled.rejected) }
}

test('a refused command: request and rejection', async () => {
  const cmd = 'plugin:window|set_title'
  const page = openDocument({ answer: refusal(cmd) })
  const result = await outcome(page, `window.__KABUK_INTERNALS__.invoke(${JSON.stringify(cmd)}, { title: 'x' })`)
  assert.deepEqual(result, { rejected: `Command ${cmd} not allowed by ACL` })

  assert.equal(page.requests.length, 1)
  const [request] = page.requests
  assert.equal(request.url, 'ipc://localhost/plugin%3Awindow%7Cset_title')
  assert.equal(request.method, 'POST')
  assert.equal(request.headers.get('Content-Type'), 'application/json')
  assert.equal(request.body, '{"title":"x"}')
  // The two callbacks are the first two identifiers drawn, and both are gone after the answer.
  assert.equal(request.headers.get('Kabuk-Callback'), '1')
  assert.equal(request.headers.get('Kabuk-Error'), '2')
  assert.equal(request.headers.get('Kabuk-Invoke-Key'), invokeKey)
  assert.equal(page.bridge().callbacks.size, 0)
  assert.deepEqual(page.warnings, [])
})

test('payload encoding', async (t) => {
  const rows = [
    { name: 'left out', payload: undefined, type: 'application/json', body: '{}' },
    { name: 'null', payload: 'null', type: 'application/json', body: 'null' },
    { name: 'text', payload: '"s"', type: 'application/json', body: '"s"' },
    {
      name: 'Map and Uint8Array',
      payload: "{ a: new Map([['k', 1]]), b: new Uint8Array([1, 2]) }",
      type: 'application/json',
      body: '{"a":{"k":1},"b":[1,2]}'
    },
    {
      name: 'nested ArrayBuffer and Map inside Map',
      payload: "{ buf: new Uint8Array([7, 8]).buffer, m: new Map([['n', new Map([['x', true]])]]) }",
      type: 'application/json',
      body: '{"buf":[7,8],"m":{"n":{"x":true}}}'
    },
    {
      name: 'to-IPC member',
      payload: "{ v: { secret: 1, __KABUK_TO_IPC_KEY__() { return 'as sent' } } }",
      type: 'application/json',
      body: '{"v":"as sent"}'
    },
    { name: 'ArrayBuffer', payload: 'new Uint8Array([0, 1, 255]).buffer', type: 'application/octet-stream', bytes: [0, 1, 255] },
    { name: 'Uint8Array', payload: 'new Uint8Array([9, 8])', type: 'application/octet-stream', bytes: [9, 8] },
    { name: 'Uint16Array', payload: 'new Uint16Array([258])', type: 'application/octet-stream', bytes: [2, 1] },
    {
      name: 'DataView over part of a buffer',
      payload: 'new DataView(new Uint8Array([1, 2, 3, 4]).buffer, 1, 2)',
      type: 'application/octet-stream',
      bytes: [2, 3]
    },
    { name: 'Array of bytes', payload: '[1, 2, 255]', type: 'application/octet-stream', bytes: [1, 2, 255] },
    { name: 'empty Array', payload: '[]', type: 'application/octet-stream', bytes: [] },
    // Values that are not bytes would be lost as raw data; they go as JSON.
    { name: 'Array of other values', payload: "['a', 256, { b: 1 }]", type: 'application/json', body: '["a",256,{"b":1}]' }
  ]
  for (const row of rows) {
    await t.test(row.name, () => {
      const page = openDocument()
      const args = row.payload === undefined ? "'cmd'" : `'cmd', ${row.payload}`
      page.eval(`window.__KABUK_INTERNALS__.invoke(${args})`)
      assert.equal(page.requests.length, 1)
      const [request] = page.requests
      assert.equal(request.headers.get('Content-Type'), row.type)
      if (row.body !== undefined) assert.equal(request.body, row.body)
      if (row.bytes !== undefined) assert.deepEqual(bytes(request.body), row.bytes)
    })
  }
})

test('a payload that cannot be serialised rejects with the page exception', async (t) => {
  for (const [name, payload] of [
    ['cycle', '(() => { const a = {}; a.self = a; return a })()'],
    ['BigInt', '{ n: 1n }']
  ]) {
    await t.test(name, async () => {
      const page = openDocument()
      const result = await outcome(page, `window.__KABUK_INTERNALS__.invoke('cmd', ${payload})`)
      assert.equal(result.rejected.constructor, page.window.TypeError)
      assert.equal(page.requests.length, 0)
      assert.equal(page.bridge().callbacks.size, 2)
    })
  }
})

test('headers from options: the bridge headers win, others pass', async (t) => {
  const rows = [
    ['plain object', "{ 'X-Extra': 'y', 'kabuk-callback': 'forged', 'Content-Type': 'text/plain', 'Kabuk-Invoke-Key': 'k' }"],
    ['pairs', "[['X-Extra', 'y'], ['Kabuk-Error', 'forged']]"],
    ['Headers', "new Headers({ 'X-Extra': 'y', 'KABUK-INVOKE-KEY': 'k' })"]
  ]
  for (const [name, headers] of rows) {
    await t.test(name, () => {
      const page = openDocument()
      page.eval(`window.__KABUK_INTERNALS__.invoke('cmd', {}, { headers: ${headers} })`)
      const sent = page.requests[0].headers
      assert.deepEqual([...sent], [
        ['content-type', 'application/json'],
        ['kabuk-callback', '1'],
        ['kabuk-error', '2'],
        ['kabuk-invoke-key', invokeKey],
        ['x-extra', 'y']
      ])
    })
  }
})

test('the answer: outcome header and content type', async (t) => {
  const json = 'application/json'
  const rows = [
    { name: 'ok with JSON', headers: { 'Kabuk-Response': 'ok', 'Content-Type': json }, body: '{"a":[1]}', resolved: { a: [1] } },
    { name: 'ok with text', headers: { 'Kabuk-Response': 'ok', 'Content-Type': 'text/plain' }, body: '{"a":1}', resolved: '{"a":1}' },
    { name: 'content type cut at its first comma', headers: { 'Kabuk-Response': 'ok', 'Content-Type': 'application/json, text/plain' }, body: '2', resolved: 2 },
    { name: 'ok with bytes', headers: { 'Kabuk-Response': 'ok', 'Content-Type': 'application/octet-stream' }, body: 'ab', resolvedBytes: [97, 98] },
    { name: 'no content type reads bytes', headers: { 'Kabuk-Response': 'ok' }, body: 'ab', resolvedBytes: [97, 98] },
    { name: 'JSON with parameters reads bytes', headers: { 'Kabuk-Response': 'ok', 'Content-Type': 'application/json; charset=utf-8' }, body: '1', resolvedBytes: [49] },
    { name: 'ok with status 500', status: 500, headers: { 'Kabuk-Response': 'ok', 'Content-Type': json }, body: 'true', resolved: true },
    { name: 'outcome missing, status 200', headers: { 'Content-Type': json }, body: '"no"', rejected: 'no' },
    { name: 'outcome in other case', headers: { 'Kabuk-Response': 'OK', 'Content-Type': json }, body: '"no"', rejected: 'no' },
    { name: 'outcome error', headers: { 'Kabuk-Response': 'error', 'Content-Type': json }, body: '{"e":1}', rejected: { e: 1 } },
    {
      name: 'check failure as plain text',
      status: 500,
      headers: { 'Content-Type': 'text/plain' },
      body: 'missing Kabuk-Invoke-Key header',
      rejected: 'missing Kabuk-Invoke-Key header'
    }
  ]
  for (const row of rows) {
    await t.test(row.name, async () => {
      const page = openDocument({ answer: answer(row.body, row.headers, row.status ?? 200) })
      const result = await outcome(page, "window.__KABUK_INTERNALS__.invoke('cmd')")
      if ('resolvedBytes' in row) {
        assert.equal(result.resolved.constructor.name, 'ArrayBuffer')
        assert.deepEqual(bytes(result.resolved), row.resolvedBytes)
      } else if ('resolved' in row) {
        assert.deepEqual(result, { resolved: row.resolved })
      } else {
        assert.deepEqual(result, { rejected: row.rejected })
      }
      assert.equal(page.bridge().callbacks.size, 0)
      assert.deepEqual(page.warnings, [])
      assert.deepEqual(page.posted, [])
    })
  }
})

test('fall-back to the message channel', async (t) => {
  const networkError = new TypeError('Load failed')
  const failures = [
    ['network error', () => Promise.reject(networkError), (failure) => failure === networkError],
    [
      'body that does not parse as its type',
      answer('{', { 'Kabuk-Response': 'ok', 'Content-Type': 'application/json' }),
      (failure) => failure instanceof SyntaxError
    ]
  ]
  for (const [name, failing, isTheFailure] of failures) {
    await t.test(name, async () => {
      let calls = 0
      const page = openDocument({ answer: (request) => (calls++ === 0 ? failing(request) : refusal('x')()) })
      page.eval("window.__KABUK_INTERNALS__.invoke('plugin:window|set_title', { m: new Map([['k', 1]]) }, { headers: { a: 'b' }, extra: 1 })")
      await settle()

      assert.equal(page.requests.length, 1)
      assert.equal(page.warnings.length, 1)
      assert.match(page.warnings[0][0], /Kabuk/)
      assert.equal(page.warnings[0].length, 2)
      // The second argument is the failure itself.
      assert.ok(isTheFailure(page.warnings[0][1]), String(page.warnings[0][1]))

      page.eval("window.__KABUK_INTERNALS__.invoke('second', new Uint8Array([1, 2]).buffer)")
      await settle()
      assert.equal(page.requests.length, 1, 'no request after the fall-back')
      assert.equal(page.posted.length, 2)

      const first = JSON.parse(page.posted[0])
      assert.deepEqual(Object.keys(first), ['cmd', 'callback', 'error', 'options', 'payload', '__KABUK_INVOKE_KEY__'])
      assert.deepEqual(first, {
        cmd: 'plugin:window|set_title',
        callback: 1,
        error: 2,
        options: { headers: { a: 'b' }, extra: 1, customProtocolIpcBlocked: true },
        payload: { m: { k: 1 } },
        __KABUK_INVOKE_KEY__: invokeKey
      })
      assert.deepEqual(Object.keys(first.options), ['headers', 'extra', 'customProtocolIpcBlocked'])
      const second = JSON.parse(page.posted[1])
      assert.deepEqual(second, {
        cmd: 'second',
        callback: 3,
        error: 4,
        options: { customProtocolIpcBlocked: true },
        payload: [1, 2],
        __KABUK_INVOKE_KEY__: invokeKey
      })

      // The host answers a posted message with a callback script.
      page.eval(`window.__outcome2 = null`)
      page.eval(`window.__KABUK_INTERNALS__.invoke('third').catch((e) => { window.__outcome2 = e })`)
      const third = JSON.parse(page.posted[2])
      page.eval(`window.__KABUK_INTERNALS__.runCallback(${third.error}, "Command third not allowed by ACL")`)
      await settle()
      assert.equal(page.window.__outcome2, 'Command third not allowed by ACL')

      // A new document starts on the custom protocol again.
      const next = openDocument({ answer: refusal('x') })
      next.eval("window.__KABUK_INTERNALS__.invoke('cmd').catch(() => {})")
      await settle()
      assert.equal(next.requests.length, 1)
      assert.deepEqual(next.posted, [])
    })
  }
})

test('an exception in the page callback is no transport failure', async () => {
  const page = openDocument({ answer: answer('1', { 'Kabuk-Response': 'ok', 'Content-Type': 'application/json' }) })
  // The page's own exception surfaces as an unhandled rejection of the page; the runner's own
  // listener would count it against this test, so it is set aside while the answer is handled.
  const unhandled = []
  const onUnhandled = (reason) => unhandled.push(reason)
  const runnerListeners = process.listeners('unhandledRejection')
  process.removeAllListeners('unhandledRejection')
  process.on('unhandledRejection', onUnhandled)
  try {
    page.eval(`
      const thrower = window.__KABUK_INTERNALS__.transformCallback(() => { throw new Error('page bug') }, true)
      window.__KABUK_INTERNALS__.postMessage({ cmd: 'cmd', callback: thrower, error: 99, payload: {} })
    `)
    await settle()
    await settle()
  } finally {
    process.off('unhandledRejection', onUnhandled)
    for (const listener of runnerListeners) process.on('unhandledRejection', listener)
  }
  assert.deepEqual(page.warnings, [])
  assert.deepEqual(page.posted, [])
  assert.equal(unhandled.length, 1)
  assert.equal(unhandled[0].message, 'page bug')
})

test('a call whose answer never comes stays pending with its callbacks', async () => {
  const page = openDocument()
  const result = await outcome(page, "Promise.race([window.__KABUK_INTERNALS__.invoke('cmd'), new Promise((r) => setTimeout(() => r('pending'), 10))])")
  assert.deepEqual(result, { resolved: 'pending' })
  assert.equal(page.bridge().callbacks.size, 2)
  assert.deepEqual(page.warnings, [])
})

// What a page can replace once the bridge scripts have run. Each replacement notes that it was
// called; the setters stand for every member name of the bridge's own records.
const REPLACEMENTS = `
  window.__touched = []
  const note = (name) => (...args) => { window.__touched.push(name) }
  window.__failures = []
  const then = Promise.prototype.then
  window.__call = (...args) => Reflect.apply(then, window.__KABUK_INTERNALS__.invoke(...args),
                                             [undefined, (e) => window.__failures.push(e)])
  for (const name of ['set', 'append', 'get', 'entries', 'forEach']) Headers.prototype[name] = note('Headers.prototype.' + name)
  window.fetch = note('fetch')
  window.Headers = note('Headers')
  window.Request = note('Request')
  Promise.prototype.then = note('Promise.prototype.then')
  String.prototype.indexOf = note('String.prototype.indexOf')
  Function.prototype.call = note('Function.prototype.call')
  Function.prototype.bind = note('Function.prototype.bind')
  JSON.stringify = note('JSON.stringify')
  window.encodeURIComponent = note('encodeURIComponent')
  window.webkit.messageHandlers.ipc.postMessage = note('postMessage')
  window.chrome.webview.postMessage = note('postMessage')
  for (const name of ['Content-Type', 'content-type', 'Kabuk-Callback', 'kabuk-callback', 'Kabuk-Error',
                      'kabuk-error', 'Kabuk-Invoke-Key', 'kabuk-invoke-key', 'method', 'body', 'headers',
                      'cmd', 'callback', 'error', 'options', 'payload', 'customProtocolIpcBlocked',
                      '__KABUK_INVOKE_KEY__', 'toJSON']) {
    Object.defineProperty(Object.prototype, name, { set: note('Object.prototype.' + name), configurable: true })
  }
  window.__call('plugin:window|set_title', { title: 'x' })
`

test('a page that replaces the engine functions afterwards reaches no part of any call', async (t) => {
  for (const host of ['linux', 'windows']) {
    await t.test(host, async () => {
      let calls = 0
      const page = openDocument({
        host,
        answer: () => (calls++ === 1 ? Promise.reject(new TypeError('Load failed')) : refusal('plugin:window|set_title')())
      })
      // The custom protocol answers the first call.
      page.eval(REPLACEMENTS)
      await settle()
      assert.deepEqual([...page.window.__failures], ['Command plugin:window|set_title not allowed by ACL'])
      assert.equal(page.requests[0].headers.get('Kabuk-Invoke-Key'), invokeKey)
      assert.match(page.requests[0].url, /plugin%3Awindow%7Cset_title$/)

      // The second fails, goes again over the message channel, and so does the third.
      page.eval(`window.__call('a', { title: 'y' }, { headers: { 'X-Extra': 'z' } })`)
      await settle()
      page.eval(`window.__call('b', { title: 'z' })`)
      assert.equal(page.requests.length, 2)
      assert.equal(page.requests[1].headers.get('X-Extra'), 'z')
      assert.equal(page.posted.length, 2)
      for (const text of page.posted) {
        const message = JSON.parse(text)
        assert.equal(message.__KABUK_INVOKE_KEY__, invokeKey)
        assert.equal(message.options.customProtocolIpcBlocked, true)
        page.eval(`window.__KABUK_INTERNALS__.runCallback(${message.error}, ${JSON.stringify(message.cmd)})`)
      }
      assert.deepEqual(JSON.parse(page.posted[0]).payload, { title: 'y' })
      await settle()
      assert.deepEqual([...page.window.__failures], ['Command plugin:window|set_title not allowed by ACL', 'a', 'b'])
      assert.equal(page.warnings.length, 1)
      assert.deepEqual([...page.window.__touched], [])
      assert.equal(page.bridge().callbacks.size, 0)
    })
  }
})
