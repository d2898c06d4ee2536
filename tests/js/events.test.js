'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { openDocument, rendered } = require('./window.js')

const scripts = rendered.events
const objectName = '__internal_unstable_listeners_object_id__'

// A page with two handlers, callback identifiers 1 and 2, that record what they get.
function openListeningPage() {
  const page = openDocument()
  page.eval(`
    window.__events = []
    const b = window.__KABUK_INTERNALS__
    window.__handlers = [
      b.transformCallback((e) => window.__events.push(['first', JSON.stringify(e)])),
      b.transformCallback((e) => window.__events.push(['second', JSON.stringify(e)]))
    ]
  `)
  assert.deepEqual([...page.window.__handlers], [1, 2])
  return page
}

const events = (page) => JSON.parse(JSON.stringify(page.window.__events))

test('the listen script registers listeners that the host event reaches', () => {
  const page = openListeningPage()
  assert.equal(page.eval(`Object.getOwnPropertyDescriptor(window, '${objectName}')`), undefined)
  page.eval(scripts.listen_first)
  page.eval(scripts.listen_second)

  const shape = JSON.parse(page.eval(`(() => {
    const d = Object.getOwnPropertyDescriptor(window, '${objectName}')
    const listeners = window['${objectName}']
    const forEvent = listeners['kabuk://drag-drop']
    const entry = Object.getOwnPropertyDescriptor(forEvent, '10')
    return JSON.stringify({
      window: { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable },
      prototypes: [Object.getPrototypeOf(listeners), Object.getPrototypeOf(forEvent)],
      ids: Reflect.ownKeys(forEvent),
      entry: { value: entry.value, configurable: entry.configurable }
    })
  })()`))
  assert.deepEqual(shape, {
    window: { writable: false, enumerable: false, configurable: false },
    prototypes: [null, null],
    ids: ['10', '11'],
    entry: { value: { target: { kind: 'Window', label: 'main' }, handlerId: 1 }, configurable: true }
  })

  page.eval(scripts.emit_drop)
  const payload = { paths: ['/tmp/a b'], position: { x: 3, y: 4 } }
  assert.deepEqual(events(page), [
    ['second', JSON.stringify({ event: 'kabuk://drag-drop', payload, id: 11 })],
    ['first', JSON.stringify({ event: 'kabuk://drag-drop', payload, id: 10 })]
  ])
})

test('a registration under the same identifier replaces the earlier one', () => {
  const page = openListeningPage()
  page.eval(scripts.listen_first)
  page.eval(scripts.listen_replacing_first)
  page.eval(scripts.emit_drop)
  assert.deepEqual(
    events(page).map(([handler, e]) => [handler, JSON.parse(e).id]),
    [['second', 10]]
  )
})

test('the unlisten script removes the handler and keeps the registration', () => {
  const page = openListeningPage()
  page.eval(scripts.listen_first)
  page.eval(scripts.listen_second)
  page.eval(scripts.unlisten_first)
  assert.deepEqual([...page.bridge().callbacks.keys()], [2])
  assert.equal(page.eval(`'10' in window['${objectName}']['kabuk://drag-drop']`), true)

  // An event that still names the listener finds no callback: the warning, nothing thrown.
  page.eval(scripts.emit_drop)
  assert.deepEqual(events(page).map(([handler]) => handler), ['second'])
  assert.equal(page.warnings.length, 1)

  // Unlistening in a page that never listened does nothing.
  const fresh = openDocument()
  assert.doesNotThrow(() => fresh.eval(scripts.unlisten_first))
  assert.deepEqual(fresh.warnings, [])
})

test('an event in a page without listeners evaluates to nothing', () => {
  const page = openListeningPage()
  assert.doesNotThrow(() => page.eval(scripts.emit_drop))
  assert.deepEqual(events(page), [])
  assert.deepEqual(page.warnings, [])
})
