'use strict'
const test = require('node:test')
const assert = require('node:assert/strict')
const { openDocument } = require('./window.js')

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
