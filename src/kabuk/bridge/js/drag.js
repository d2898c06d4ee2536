const attribute = 'data-kabuk-drag-region'
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'])

function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true
  }
  const editable = element.getAttribute('contenteditable')
  if (editable !== null && editable !== 'false') {
    return true
  }
  const tabindex = element.getAttribute('tabindex')
  if (tabindex !== null && tabindex !== '-1') {
    return true
  }
  return clickableRoles.has(element.getAttribute('role'))
}

// Walks the press's path from its target outward to the first drag region or blocker. The
// path starts at the press's own target: inside a shadow tree, event.target is the shadow host.
function pressActs(event) {
  const path = event.composedPath()
  for (const node of path) {
    if (!node || node.nodeType !== Node.ELEMENT_NODE) {
      continue
    }
    const value = node.getAttribute(attribute)
    if (value === null) {
      if (isClickable(node)) {
        return false
      }
      continue
    }
    if (value === 'false') {
      return false
    }
    if (value === 'deep') {
      return true
    }
    if (value === '' || value === 'true') {
      return node === path[0]
    }
  }
  return false
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
    return
  }
  if (!pressActs(event)) {
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging'
  window.__KABUK_INTERNALS__.invoke('plugin:window|' + command)
})
