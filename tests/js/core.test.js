'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { openDocument, settle, invokeKey, rendered } = require('./window.js')

test('convertFileSrc', async (t) => {
  const rows = [
    ['linux', 'a b', 'ipc', 'ipc://localhost/a%20b'],
    ['linux', 'plugin:window|set_title', 'ipc', 'ipc://localhost/plugin%3Awindow%7Cset_title'],
    ['linux', '/home/u/f.png', undefined, 'asset://localhost/%2Fhome%2Fu%2Ff.png'],
    ['windows', 'a b', 'ipc', 'http://ipc.localhost/a%20b'],
    ['windows', 'plugin:window|set_title', 'ipc', 'http://ipc.localhost/plugin%3Awindow%7Cset_title'],
    ['windows', 'C:\\f.png', undefined, 'http://asset.localhost/C%3A%5Cf.png'],
    ['windows_https', 'a b', 'ipc', 'https://ipc.localhost/a%20b']
  ]
  for (const [host, path, protocol, expected] of rows) {
    await t.test(`${host} ${path} ${protocol}`, () => {
      const page = openDocument({ host })
      assert.equal(page.bridge().convertFileSrc(path, protocol), expected)
    })
  }
})

test('callbacks: identifiers, one-shot wrappers, unknown identifiers', () => {
  const page = openDocument()
  page.nextRandom = 4294967295
  page.eval(`
    var b = window.__KABUK_INTERNALS__
    window.__seen = []
    window.__once = b.transformCallback((v) => window.__seen.push(['once', v]), true)
  `)
  // Words are drawn from the random source in batches; each registration takes the next one.
  assert.deepEqual(page.draws, [{ type: 'Uint32Array', length: 64 }])
  assert.equal(page.window.__once, 4294967295)

  page.eval(`
    window.__kept = b.transformCallback((v) => window.__seen.push(['kept', v]))
    window.__empty = b.transformCallback(undefined, true)
    b.runCallback(window.__once, 1)
    b.runCallback(window.__once, 2)
    b.runCallback(window.__kept, 3)
    b.runCallback(window.__kept, 4)
    b.runCallback(window.__empty, 5)
    b.unregisterCallback(12345)
  `)
  // The fake source counts on from 4294967295, which wraps to 0 in a 32-bit word.
  assert.equal(page.window.__kept, 0)
  assert.equal(page.window.__empty, 1)
  assert.equal(JSON.stringify(page.window.__seen), '[["once",1],["kept",3],["kept",4]]')
  assert.deepEqual([...page.bridge().callbacks.keys()], [0])

  // The second run of the one-shot callback found nothing: one warning, nothing thrown.
  assert.equal(page.warnings.length, 1)
  assert.match(page.warnings[0][0], /Kabuk/)
  assert.match(page.warnings[0][0], /4294967295/)
  assert.match(page.warnings[0][0], /reloaded/)

  // No word is handed out twice: the rest of the batch, then a fresh draw.
  page.eval('window.__rest = Array.from({ length: 61 }, () => b.transformCallback(undefined, true))')
  assert.deepEqual([...page.window.__rest], Array.from({ length: 61 }, (_, i) => i + 2))
  assert.equal(page.draws.length, 1)

  // A registration under an identifier already in use replaces the earlier one.
  page.nextRandom = 0
  page.eval(`b.transformCallback((v) => window.__seen.push(['replaced', v])); b.runCallback(0, 6)`)
  assert.deepEqual(page.draws, [{ type: 'Uint32Array', length: 64 }, { type: 'Uint32Array', length: 64 }])
  assert.equal(JSON.stringify(page.window.__seen.at(-1)), '["replaced",6]')
})

test('invoke: each wrapper removes its own entry, settles, then removes its partner', async (t) => {
  for (const [name, own, other, settled] of [['success', 1, 2, 'resolved'], ['error', 2, 1, 'rejected']]) {
    await t.test(name, async () => {
      const page = openDocument()
      page.eval(`
        window.__log = []
        const b = window.__KABUK_INTERNALS__
        const { set, delete: remove } = Map.prototype
        Map.prototype.set = function (key, value) { window.__log.push(['set', key]); return set.call(this, key, value) }
        Map.prototype.delete = function (key) { window.__log.push(['delete', key]); return remove.call(this, key) }
        b.invoke('cmd').then((v) => window.__log.push(['resolved', v]), (e) => window.__log.push(['rejected', e]))
        // The fake random source draws 1 for the success callback and 2 for the error callback.
        b.callbacks.get(${own})('value')
        window.__log.push(['after the wrapper'])
      `)
      await settle()
      assert.equal(JSON.stringify(page.window.__log), JSON.stringify([
        ['set', 1], ['set', 2], ['delete', own], ['delete', other], ['after the wrapper'], [settled, 'value']
      ]))
      assert.equal(page.bridge().callbacks.size, 0)
      assert.equal(page.requests[0].headers.get('Kabuk-Callback'), '1')
      assert.equal(page.requests[0].headers.get('Kabuk-Error'), '2')
    })
  }
})

test('runCallback of an unregistered identifier throws nothing', () => {
  const page = openDocument()
  assert.doesNotThrow(() => page.eval('window.__KABUK_INTERNALS__.runCallback(42, "late answer")'))
  assert.equal(page.warnings.length, 1)
  assert.match(page.warnings[0][0], /\b42\b/)
})

test('globals and members cannot be replaced or deleted', async (t) => {
  const page = openDocument()
  const bridge = 'window.__KABUK_INTERNALS__'
  const properties = [
    ['window', 'ipc'],
    ['window', 'isKabuk'],
    ['window', '__KABUK_INTERNALS__'],
    ['window', '__internal_unstable_listeners_function_id__'],
    ['window', '__KABUK_EVENT_PLUGIN_INTERNALS__'],
    ['window.ipc', 'postMessage'],
    [bridge, 'plugins'],
    [bridge, 'postMessage'],
    [bridge, 'metadata'],
    [bridge, '__KABUK_PATTERN__'],
    [bridge, 'ipc'],
    [bridge, 'convertFileSrc'],
    [bridge, 'transformCallback'],
    [bridge, 'unregisterCallback'],
    [bridge, 'runCallback'],
    [bridge, 'callbacks'],
    [bridge, 'invoke'],
    [`${bridge}.plugins`, 'path'],
    ['window.__KABUK_EVENT_PLUGIN_INTERNALS__', 'unregisterListener']
  ]
  for (const [owner, name] of properties) {
    await t.test(`${owner}.${name}`, () => {
      const descriptor = JSON.parse(page.eval(`(() => {
        const d = Object.getOwnPropertyDescriptor(${owner}, '${name}')
        return JSON.stringify(d && { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable, has: 'value' in d })
      })()`))
      assert.deepEqual(descriptor, { writable: false, enumerable: false, configurable: false, has: true })

      const before = page.eval(`${owner}['${name}']`)
      page.eval(`${owner}['${name}'] = 'replaced'; delete ${owner}['${name}']`)
      assert.throws(() => page.eval(`'use strict'; ${owner}['${name}'] = 'replaced'`), (e) => e.name === 'TypeError')
      assert.equal(page.eval(`${owner}['${name}']`), before)
    })
  }
  await t.test('the bridge object has no other member', () => {
    const names = properties.filter(([owner]) => owner === bridge).map(([, name]) => name)
    assert.deepEqual([...page.eval(`Reflect.ownKeys(${bridge})`)].sort(), names.sort())
  })
  await t.test('page definitions fail too', () => {
    assert.throws(() => page.eval("Object.defineProperty(window, 'isKabuk', { value: false })"))
    page.eval('var isKabuk = false; var ipc = null')
    assert.equal(page.eval('window.isKabuk'), true)
    assert.equal(typeof page.eval('window.ipc.postMessage'), 'function')
  })
})

test('the invocation key is not reachable from the page', () => {
  const page = openDocument()
  const found = page.eval(`((key) => {
    const found = []
    const seen = new Set()
    function look(value, path, depth) {
      if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
        if (String(value).includes(key)) found.push(path)
        return
      }
      if (seen.has(value) || depth > 3) return
      seen.add(value)
      if (typeof value === 'function' && Function.prototype.toString.call(value).includes(key)) found.push(path + ' source')
      for (const name of Reflect.ownKeys(value)) {
        let inner
        try { inner = value[name] } catch { continue }
        look(inner, path + '.' + String(name), depth + 1)
      }
    }
    for (const name of ['ipc', 'isKabuk', '__KABUK_INTERNALS__', '__KABUK_EVENT_PLUGIN_INTERNALS__',
                        '__internal_unstable_listeners_function_id__', '__KABUK_INVOKE_KEY__']) {
      look(window[name], name, 0)
    }
    for (const name in window) {
      let value
      try { value = window[name] } catch { continue }
      if (typeof value === 'string' && value.includes(key)) found.push('enumerable ' + name)
    }
    if (JSON.stringify(window.__KABUK_INTERNALS__).includes(key)) found.push('JSON')
    return found
  })(${JSON.stringify(invokeKey)})`)
  assert.deepEqual([...found], [])
})

test('values of plugins, metadata and the pattern record', async (t) => {
  const rows = [
    ['linux', { sep: '/', delimiter: ':' }],
    ['windows', { sep: '\\', delimiter: ';' }]
  ]
  for (const [host, path] of rows) {
    await t.test(host, () => {
      const page = openDocument({ host })
      const values = JSON.parse(page.eval(`JSON.stringify({
        path: __KABUK_INTERNALS__.plugins.path,
        metadata: __KABUK_INTERNALS__.metadata,
        pattern: __KABUK_INTERNALS__.__KABUK_PATTERN__,
        frozen: Object.isFrozen(__KABUK_INTERNALS__.__KABUK_PATTERN__) && Object.isFrozen(window.ipc) &&
          Object.isFrozen(__KABUK_INTERNALS__.ipc),
        // A plain object: only the dispatcher, the pattern record and window.ipc are frozen.
        pathExtensible: !Object.isFrozen(__KABUK_INTERNALS__.plugins.path) &&
          Object.isExtensible(__KABUK_INTERNALS__.plugins.path),
        isKabuk: window.isKabuk,
        ipcMembers: Object.getOwnPropertyNames(window.ipc)
      })`))
      assert.deepEqual(values, {
        path,
        metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
        pattern: { pattern: 'brownfield' },
        frozen: true,
        pathExtensible: true,
        isKabuk: true,
        ipcMembers: ['postMessage']
      })
    })
  }
})

test('window.ipc.postMessage reaches the host message channel', async (t) => {
  for (const host of ['linux', 'windows']) {
    await t.test(host, () => {
      const page = openDocument({ host })
      page.eval('window.ipc.postMessage("text")')
      assert.deepEqual(page.posted, ['text'])
    })
  }
})

test('listeners function and unregisterListener', () => {
  const page = openDocument()
  page.eval(`
    window.__events = []
    const b = window.__KABUK_INTERNALS__
    const first = b.transformCallback((e) => window.__events.push(['first', JSON.stringify(e)]))
    const second = b.transformCallback((e) => window.__events.push(['second', JSON.stringify(e)]))
    // What the host's listen script leaves behind: objects without prototype.
    const listeners = Object.create(null)
    listeners['kabuk://resize'] = Object.create(null)
    Object.defineProperty(listeners['kabuk://resize'], 10, { value: { target: 'main', handlerId: first }, configurable: true })
    Object.defineProperty(listeners['kabuk://resize'], 11, { value: { target: 'main', handlerId: second }, configurable: true })
    window.__internal_unstable_listeners_object_id__ = listeners
    const emit = window.__internal_unstable_listeners_function_id__
    emit({ event: 'kabuk://resize', payload: { width: 1, height: 2 } }, [11, 99, 10])
    emit({ event: 'kabuk://move', payload: {} }, [10])
    emit({ event: 'toString', payload: {} }, [10])
    __KABUK_EVENT_PLUGIN_INTERNALS__.unregisterListener('kabuk://resize', 10)
    __KABUK_EVENT_PLUGIN_INTERNALS__.unregisterListener('kabuk://resize', 12)
    __KABUK_EVENT_PLUGIN_INTERNALS__.unregisterListener('kabuk://none', 10)
    window.__callbacksLeft = [...b.callbacks.keys()]
    window.__registrationKept = 10 in listeners['kabuk://resize']
    emit({ event: 'kabuk://resize', payload: null }, [10, 11])
  `)
  assert.equal(
    JSON.stringify(page.window.__events),
    JSON.stringify([
      ['second', '{"event":"kabuk://resize","payload":{"width":1,"height":2},"id":11}'],
      ['first', '{"event":"kabuk://resize","payload":{"width":1,"height":2},"id":10}'],
      ['second', '{"event":"kabuk://resize","payload":null,"id":11}']
    ])
  )
  assert.deepEqual([...page.window.__callbacksLeft], [2])
  assert.equal(page.window.__registrationKept, true)
  // The emit for the unregistered listener found no callback.
  assert.equal(page.warnings.length, 1)
})

test('the bootstrap keeps a bridge object that is already there', () => {
  const page = openDocument({ before: 'window.__KABUK_INTERNALS__ = { plugins: {}, own: 1 }' })
  assert.equal(page.eval('window.__KABUK_INTERNALS__.own'), 1)
  assert.equal(page.eval('window.isKabuk'), true)
  assert.equal(typeof page.eval('window.__KABUK_INTERNALS__.invoke'), 'function')

  // Run again over its own object, which cannot be redefined, it throws nothing and keeps it.
  const bootstrap = rendered.linux[1]
  assert.match(bootstrap, /isKabuk/)
  const bridge = page.bridge()
  assert.doesNotThrow(() => page.eval(bootstrap))
  assert.equal(page.bridge(), bridge)
})

test('the bridge works with the object prototype frozen', async () => {
  const page = openDocument({ host: 'linux_frozen_prototype' })
  assert.equal(page.eval('Object.isFrozen(Object.prototype)'), true)
  page.eval("window.__KABUK_INTERNALS__.invoke('cmd', { m: new Map([['k', 1]]) })")
  assert.equal(page.requests[0].body, '{"m":{"k":1}}')
  assert.equal(openDocument().eval('Object.isFrozen(Object.prototype)'), false)
})
