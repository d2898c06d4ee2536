'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { openDocument } = require('./window.js')

const html = `<!doctype html><body>
<div id="deep" data-kabuk-drag-region="deep">
  <span id="deep-span">t</span>
  <button id="deep-button"><span id="deep-button-label">b</span></button>
  <button id="own-button" data-kabuk-drag-region="">b</button>
  <a id="deep-link" href="#">l</a>
  <label id="deep-label">l</label>
  <div id="editable" contenteditable="">e</div>
  <div id="not-editable" contenteditable="false">e</div>
  <div id="tabbable" tabindex="0">t</div>
  <div id="untabbable" tabindex="-1">t</div>
  <div id="role-tab" role="tab">t</div>
  <div id="role-none" role="presentation">t</div>
  <div id="other-value" data-kabuk-drag-region="yes"><span id="other-value-child">o</span></div>
  <div id="off" data-kabuk-drag-region="false"><span id="off-child">o</span></div>
  <div id="host"></div>
</div>
<div id="empty" data-kabuk-drag-region=""><span id="empty-child">c</span></div>
<div id="true" data-kabuk-drag-region="true"><span id="true-child">c</span></div>
<div id="plain"><span id="plain-child">p</span></div>
</body>`

// Opens the fixture with a shadow tree under #host and a page listener after the bridge's own.
function openFixture() {
  const page = openDocument({ html })
  page.eval(`
    const root = document.getElementById('host').attachShadow({ mode: 'open' })
    root.innerHTML = '<button id="shadow-button">s</button><span id="shadow-span">s</span>' +
      '<div id="shadow-region" data-kabuk-drag-region=""><span id="shadow-region-child">c</span></div>'
    window.__pageSaw = []
    document.addEventListener('mousedown', () => window.__pageSaw.push('document'))
    window.addEventListener('mousedown', () => window.__pageSaw.push('window'))
  `)
  return page
}

function press(page, id, { button = 0, detail = 1 } = {}) {
  const { document, MouseEvent } = page.window
  const target = document.getElementById(id) ?? document.getElementById('host').shadowRoot.getElementById(id)
  const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, composed: true, button, detail })
  target.dispatchEvent(event)
  const commands = page.requests.map((r) => decodeURIComponent(r.url.slice('ipc://localhost/'.length)))
  return { commands, prevented: event.defaultPrevented, pageSaw: [...page.window.__pageSaw], bodies: page.requests.map((r) => r.body) }
}

const drag = ['plugin:window|start_dragging']
const maximise = ['plugin:window|internal_toggle_maximize']

test('presses on drag regions', async (t) => {
  const rows = [
    ['left press inside deep', 'deep-span', {}, drag],
    ['left press on deep itself', 'deep', {}, drag],
    ['double click inside deep', 'deep-span', { detail: 2 }, maximise],
    ['right button', 'deep-span', { button: 2 }, []],
    ['middle button', 'deep-span', { button: 1 }, []],
    ['triple click', 'deep-span', { detail: 3 }, []],
    ['no click count', 'deep-span', { detail: 0 }, []],
    ['BUTTON inside deep', 'deep-button', {}, []],
    ['text inside a BUTTON inside deep', 'deep-button-label', {}, []],
    ['BUTTON that carries the attribute itself', 'own-button', {}, drag],
    ['A inside deep', 'deep-link', {}, []],
    ['LABEL inside deep', 'deep-label', {}, []],
    ['contenteditable', 'editable', {}, []],
    ['contenteditable false', 'not-editable', {}, drag],
    ['tabindex 0', 'tabbable', {}, []],
    ['tabindex -1', 'untabbable', {}, drag],
    ['role tab', 'role-tab', {}, []],
    ['other role', 'role-none', {}, drag],
    ['other attribute value is passed over', 'other-value-child', {}, drag],
    ['false blocks', 'off-child', {}, []],
    ['false on the target', 'off', {}, []],
    ['BUTTON in a shadow tree inside deep', 'shadow-button', {}, []],
    ['span in a shadow tree inside deep', 'shadow-span', {}, drag],
    // The document's listener sees the shadow host as the target; the press's own target decides.
    ['empty value in a shadow tree, on the element itself', 'shadow-region', {}, drag],
    ['empty value in a shadow tree, double click on the element itself', 'shadow-region', { detail: 2 }, maximise],
    ['empty value in a shadow tree, on a child', 'shadow-region-child', {}, []],
    ['empty value, on the element itself', 'empty', {}, drag],
    ['empty value, double click on the element itself', 'empty', { detail: 2 }, maximise],
    ['empty value, on a child', 'empty-child', {}, []],
    ['empty value, double click on a child', 'empty-child', { detail: 2 }, []],
    ['true, double click on the element itself', 'true', { detail: 2 }, maximise],
    ['true, on a child', 'true-child', { detail: 2 }, []],
    ['no drag region', 'plain-child', {}, []]
  ]
  for (const [name, id, options, expected] of rows) {
    await t.test(name, () => {
      const page = openFixture()
      const seen = press(page, id, options)
      assert.deepEqual(seen.commands, expected)
      const acted = expected.length > 0
      assert.equal(seen.prevented, acted)
      // A press that acts reaches no later listener of the document and none of the window.
      assert.deepEqual(seen.pageSaw, acted ? [] : ['document', 'window'])
      if (acted) assert.deepEqual(seen.bodies, ['{}'])
    })
  }
})
