'use strict'
// A scripted window for the page tests: a jsdom document with fake fetch, message channels,
// console and random source, into which the rendered bridge scripts are evaluated in order.
const fs = require('node:fs')
const { JSDOM } = require('jsdom')

const renderedPath = process.env.KABUK_PAGE_SCRIPTS
if (!renderedPath) {
  throw new Error('KABUK_PAGE_SCRIPTS must name the page_scripts.json written by the build')
}
const rendered = JSON.parse(fs.readFileSync(renderedPath, 'utf8'))

// A fetch answer that never arrives.
const pending = () => new Promise(() => {})

// Opens a new document with the bridge of `host` ("linux", "windows", "windows_https").
// `answer(request)` gives what the fake fetch resolves with (a Response), or throws/rejects.
// `before` is a script evaluated ahead of the bridge scripts.
function openDocument({ host = 'linux', html = '<!doctype html><body></body>', answer = pending, before } = {}) {
  const dom = new JSDOM(html, { url: 'http://127.0.0.1:47800/', runScripts: 'outside-only' })
  const win = dom.window
  const page = {
    window: win,
    document: win.document,
    requests: [],
    posted: [],
    warnings: [],
    draws: [],
    nextRandom: 1,
    eval: (source) => win.eval(source),
    bridge: () => win.__KABUK_INTERNALS__
  }

  win.fetch = (url, init) => {
    // Read as the engine reads the init: its headers in any form that Headers accepts.
    const request = { url, method: init.method, headers: new Headers(init.headers), body: init.body }
    page.requests.push(request)
    return Promise.resolve().then(() => answer(request))
  }
  // A class of the page's own, so that a page replacing its methods changes only this document.
  win.Headers = class Headers extends globalThis.Headers {}
  win.Response = Response
  const post = (text) => page.posted.push(text)
  win.webkit = { messageHandlers: { ipc: { postMessage: post } } }
  win.chrome = { webview: { postMessage: post } }
  Object.defineProperty(win, 'crypto', {
    configurable: true,
    value: {
      getRandomValues(array) {
        page.draws.push({ type: array.constructor.name, length: array.length })
        for (let i = 0; i < array.length; i++) array[i] = page.nextRandom++
        return array
      }
    }
  })
  Object.defineProperty(win, 'console', {
    configurable: true,
    value: {
      warn: (...args) => page.warnings.push(args),
      error: (...args) => page.warnings.push(args),
      log: () => {}
    }
  })

  if (before) win.eval(before)
  for (const script of rendered[host]) {
    win.eval(script)
  }
  return page
}

// Lets the fake fetch's promise chains run to their end.
const settle = () => new Promise((resolve) => setImmediate(resolve))

function bytes(body) {
  if (typeof body === 'string') return [...Buffer.from(body)]
  if (ArrayBuffer.isView(body)) return [...new Uint8Array(body.buffer, body.byteOffset, body.byteLength)]
  return [...new Uint8Array(body)]
}

module.exports = { openDocument, settle, bytes, rendered, invokeKey: rendered.invoke_key }
