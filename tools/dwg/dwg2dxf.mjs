// Converts a DWG drawing into a DXF file: node dwg2dxf.mjs IN.dwg OUT.dxf
// The conversion is LibreDWG's own DXF writer, run in WebAssembly. Exit status 0 when
// OUT.dxf was written whole; otherwise 1 with the reason on standard error.
import v8 from 'node:v8';
import { readFileSync, writeFileSync } from 'node:fs';

// Node's optimising compiler spends seconds on the large WebAssembly module for a
// conversion that takes a fraction of that; the baseline compiler alone gives the same
// output. The flag must be set before the module is compiled.
v8.setFlagsFromString('--liftoff-only');

function fail(message) {
  process.stderr.write(message + '\n');
  process.exit(1);
}

// LibreDWG's error bits: from CRITICAL on the drawing was not read; the lower ones are
// repairs the library made while it still read the drawing.
const CRITICAL = 128;
const REASONS = [
  [1, 'checksums do not match'],
  [256, 'a section is missing'],
  [512, 'a page is missing'],
  [1024, 'the library failed inside'],
  [2048, 'the file is not a DWG drawing the library can read'],
  [4096, 'the file could not be read'],
  [8192, 'memory ran out'],
];
const reasons = (status) =>
  REASONS.filter(([bit]) => status & bit).map(([, text]) => text).join(', ') || 'no reason given';

const [input, output] = process.argv.slice(2);
if (process.argv.length !== 4) fail('usage: dwg2dxf.mjs IN.dwg OUT.dxf');
const major = Number(process.versions.node.split('.')[0]);
if (major < 20) fail(`node ${process.versions.node} is too old; the converter needs node 20 or later`);

let dwg;
try {
  dwg = readFileSync(input);
} catch (e) {
  fail(`cannot read the DWG file: ${e.message}`);
}

let createModule;
try {
  ({ createModule } = await import('@mlightcad/libredwg-web'));
} catch (e) {
  fail(`the converter's package is not installed (run tools/setup-debian.sh): ${e.message}`);
}
const lib = await createModule({ print: () => {}, printErr: (text) => process.stderr.write(text + '\n') });
lib.FS.writeFile('/in.dwg', dwg);
const status = lib.dwg_write_dxf('/in.dwg', '/out.dxf');
const dxf = lib.FS.analyzePath('/out.dxf').exists ? lib.FS.readFile('/out.dxf') : null;
if (status >= CRITICAL || !dxf) fail(`LibreDWG could not read the drawing: ${reasons(status)} (error ${status})`);
// A damaged drawing can stop the writer part way; only a file that reaches EOF is whole.
const tail = Buffer.from(dxf.subarray(Math.max(0, dxf.length - 16))).toString('latin1');
if (!/\n\s*EOF\s*$/.test(tail))
  fail(`LibreDWG wrote only part of the drawing: ${reasons(status)} (error ${status}); the file is damaged or truncated`);
try {
  writeFileSync(output, dxf);
} catch (e) {
  fail(`cannot write the DXF file: ${e.message}`);
}
