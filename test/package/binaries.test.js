'use strict';
// The prebuilt binaries, read with objdump: what each needs from the system that loads it.
//
//   VORELANE_EXPECT_TARGETS=linux-x64,linux-arm64 node --test test/package/binaries.test.js
//   VORELANE_EXPECT_TARGETS=win32-x64 VORELANE_PREBUILDS_DIR=build-cross/prebuilds node --test ...
//
// Each expected target must have its binary in the prebuilds directory (default prebuilds/).
// Linux: glibc no newer than GLIBC_FLOOR, no libstdc++ (linked in), libgcc_s and libc only;
// Windows: imports from node.exe and system DLLs only (libstdc++, libgcc and winpthread linked
// in). Both: napi_register_module_v1 is the only exported symbol.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { fileName } = require('../../scripts/prebuild.js');

const root = path.join(__dirname, '..', '..');
// The newest glibc symbol version a Linux prebuild may need: the README promises it.
const GLIBC_FLOOR = '2.17';
// libgcc_s.so.1 of GCC 4.2 (2007) and later; every glibc distribution has it.
const GCC_FLOOR = '4.2.0';

const dir = path.resolve(root, process.env.VORELANE_PREBUILDS_DIR || 'prebuilds');
const targets = (process.env.VORELANE_EXPECT_TARGETS || '').split(',').filter(Boolean);

const compareVersions = (a, b) => {
  const pa = a.split('.').map(Number);
  const pb = b.split('.').map(Number);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] || 0) - (pb[i] || 0);
    if (d) return d;
  }
  return 0;
};
const newest = (versions) => versions.slice().sort(compareVersions).pop();

function objdump(tools, args, file) {
  for (const tool of tools) {
    const result = spawnSync(tool, [...args, file], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    if (!result.error && result.status === 0) return result.stdout;
  }
  assert.fail(`none of ${tools.join(', ')} could read ${file} (apt-get install binutils-multiarch or the cross binutils)`);
}

// [target, objdump programs to try, the architecture objdump -f reports]
const ELF = {
  'linux-x64': [['objdump', 'x86_64-linux-gnu-objdump'], 'i386:x86-64'],
  'linux-arm64': [['aarch64-linux-gnu-objdump', 'objdump'], 'aarch64'],
};
const PE = { 'win32-x64': [['x86_64-w64-mingw32-objdump', 'objdump'], 'pei-x86-64'] };
// Windows DLLs that every Windows has.
const SYSTEM_DLL = /^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|bcrypt|user32|ws2_32|shell32|ole32|api-ms-win-[a-z0-9-]+)\.dll$/i;

test('the expected targets are named', () => {
  assert.ok(targets.length > 0, 'set VORELANE_EXPECT_TARGETS (comma-separated, e.g. linux-x64,linux-arm64)');
  for (const target of targets) {
    assert.ok(ELF[target] || PE[target], `no checks for ${target}`);
  }
});

for (const target of targets.filter((t) => ELF[t])) {
  test(`${target}: glibc ${GLIBC_FLOOR} at most, C++ runtime linked in, one exported symbol`, (t) => {
    const file = path.join(dir, target, fileName(target));
    assert.ok(fs.existsSync(file), `${file} is missing (npm run prebuild)`);
    const [tools, arch] = ELF[target];
    assert.match(objdump(tools, ['-f'], file), new RegExp(`architecture: ${arch.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));

    const symbols = objdump(tools, ['-T'], file);
    const glibc = [...symbols.matchAll(/\(GLIBC_([\d.]+)\)/g)].map((m) => m[1]);
    assert.ok(glibc.length > 0, 'no GLIBC_ symbol versions read: objdump -T output changed?');
    const highest = newest(glibc);
    t.diagnostic(`${target}: highest glibc symbol version GLIBC_${highest}`);
    assert.ok(compareVersions(highest, GLIBC_FLOOR) <= 0,
      `needs GLIBC_${highest}, newer than the promised ${GLIBC_FLOOR}: ${symbols.split('\n').filter((l) => l.includes(`GLIBC_${highest})`)).join('; ')}`);
    const gcc = [...symbols.matchAll(/\(GCC_([\d.]+)\)/g)].map((m) => m[1]);
    if (gcc.length) assert.ok(compareVersions(newest(gcc), GCC_FLOOR) <= 0, `needs GCC_${newest(gcc)} of libgcc_s`);
    assert.doesNotMatch(symbols, /GLIBCXX_|CXXABI_/, 'refers to a shared libstdc++');

    const needed = [...objdump(tools, ['-p'], file).matchAll(/NEEDED\s+(\S+)/g)].map((m) => m[1]);
    const allowed = /^(libc\.so\.6|libm\.so\.6|libgcc_s\.so\.1|ld-linux[-\w]*\.so\.\d)$/;
    assert.deepStrictEqual(needed.filter((lib) => !allowed.test(lib)), [], `NEEDED: ${needed.join(', ')}`);

    // Defined and not local (section symbols are local).
    const exported = symbols.split('\n')
      .filter((line) => /^[0-9a-f]+ [^l]/.test(line) && !line.includes('*UND*'))
      .map((line) => line.trim().split(/\s+/).pop());
    assert.deepStrictEqual(exported, ['napi_register_module_v1']);
  });
}

for (const target of targets.filter((t) => PE[t])) {
  test(`${target}: imports from node.exe and system DLLs only, one exported symbol`, (t) => {
    const file = path.join(dir, target, fileName(target));
    assert.ok(fs.existsSync(file), `${file} is missing (npm run prebuild -- --target ${target})`);
    const [tools, format] = PE[target];
    const headers = objdump(tools, ['-p'], file);
    assert.match(headers, new RegExp(`file format ${format}`));
    const dlls = [...headers.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]);
    t.diagnostic(`${target}: imports from ${dlls.join(', ')}`);
    assert.ok(dlls.some((dll) => dll.toLowerCase() === 'node.exe'), 'the Node-API functions come from node.exe');
    assert.deepStrictEqual(dlls.filter((dll) => dll.toLowerCase() !== 'node.exe' && !SYSTEM_DLL.test(dll)), [],
      `imports from DLLs a Windows machine may not have: ${dlls.join(', ')}`);
    // Every napi_ function it imports is one that node.exe exports (node-api-headers' list).
    const table = headers.slice(headers.search(/DLL Name: node\.exe/i));
    const imported = [...table.slice(0, table.indexOf('\n\n')).matchAll(/\s(napi_\w+)/g)].map((m) => m[1]);
    assert.ok(imported.length > 10, `napi functions imported from node.exe: ${imported.length}`);
    const { symbols } = require('node-api-headers');
    const exportedByNode = new Set(Object.values(symbols).flatMap((v) => [...v.js_native_api_symbols, ...v.node_api_symbols]));
    assert.deepStrictEqual(imported.filter((name) => !exportedByNode.has(name)), []);

    const header = headers.indexOf('[Ordinal/Name Pointer] Table');
    assert.ok(header >= 0, 'no export table');
    const exportsSection = headers.slice(headers.indexOf('\n', header) + 1);
    const names = [...exportsSection.slice(0, exportsSection.indexOf('\n\n')).matchAll(/\]\s+(\S+)/g)].map((m) => m[1]);
    assert.deepStrictEqual(names, ['napi_register_module_v1']);
  });
}
