// Parses every input of the web-platform-tests URL data with Node's URL class, each against
// its base, and prints URLs per second: the figure to set beside kabuk_url_bench's urls/s.
//   node bench/url/node_url_bench.mjs [path/to/urltestdata.json]
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const path = process.argv[2] ??
  fileURLToPath(new URL("../../tests/data/wpt/urltestdata.json", import.meta.url));
const cases = JSON.parse(readFileSync(path, "utf8"))
  .filter((entry) => typeof entry === "object")
  .map((entry) => ({ input: entry.input, base: entry.base ?? undefined }));

function parseAll() {
  let hrefs = 0;
  for (const { input, base } of cases) {
    try {
      hrefs += new URL(input, base).href.length;
    } catch {
      // A failure counts as a parse, as it does in the C++ benchmark.
    }
  }
  return hrefs;
}

// Warm up, then run for about two seconds.
for (let i = 0; i < 200; i++) parseAll();
let rounds = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
do {
  sink += parseAll();
  rounds++;
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
} while (elapsed < 2);
const rate = (rounds * cases.length) / elapsed;
console.log(`node ${process.version} new URL(): ${(rate / 1e6).toFixed(3)}M urls/s ` +
  `(${cases.length} inputs, ${rounds} rounds, checksum ${sink % 1000})`);
