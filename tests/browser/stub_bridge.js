// A stand-in for page/bridge.js while the real one is being built: a tiny catalogue, unknown
// names and argument counts only. Never shipped.
'use strict';
(() => {
  const CAT = [
    ['CLOCK', 'ADVANCE_CLOCK_TIME_TO', 'int hour, int minute, int second', '0xC8CA9670B9D83B3B'],
    ['PED', 'CLEAR_PED_TASKS', 'Ped ped', '0xE1EF3C1216AFF2CD'],
    ['PLAYER', 'SET_PLAYER_INVINCIBLE', 'Player player, BOOL toggle', '0x239528EACDC3E7DE'],
    ['PATHFIND', 'GET_GROUND_Z_FOR_3D_COORD', 'float x, float y, float z, float* groundZ, BOOL ignoreWater, BOOL p5', '0xC906A7DAB05C8D2B'],
  ];
  const kindOf = (t) => (t.endsWith('*') ? 'pointer' : ({ int: 'int', float: 'float', BOOL: 'bool', Hash: 'hash', Ped: 'entity', Player: 'entity', Vehicle: 'entity', Entity: 'entity', 'const char*': 'text' }[t] || 'any'));
  const ids = ['loop'];
  for (const b of 'BYXA') for (let i = 1; i <= 10; i++) ids.push(b + i);
  const header = (id) => (id === 'loop' ? '[HASH_LOOP]' : `[HASH_ONCE_${id}]`);
  const dec = new TextDecoder();
  function defaultFile() {
    let t = '[Settings]\nmodactivatekey=F5\ndefaultenabled=false\n\n[HASH_LOOP]\nCLEAR_PED_TASKS(ped)\n\n[HASH_ONCE_B1]\nADVANCE_CLOCK_TIME_TO(12, 0, 0)\n\n';
    for (const id of ids.slice(2)) t += header(id) + '\n\n';
    t += '[BUILTIN]\n';
    let subject = '';
    for (const [s, n, p, h] of CAT) { if (s !== subject) { t += `[${s}]\n`; subject = s; } t += ` ${n}(${p})=${h}\n`; }
    return t;
  }
  function check(input) {
    const text = typeof input === 'string' ? input : dec.decode(input);
    const names = new Map(CAT.map((c) => [c[1], c[2] ? c[2].split(',').length : 0]));
    const findings = []; const lines = []; const lists = new Map(ids.map((id) => [id, { id, header: header(id), calls: [], setAside: 0 }]));
    let list = null; let key = 'F5'; let keyFromFile = false; let starts = false;
    text.replace(/^\uFEFF/, '').split('\n').forEach((raw, i) => {
      const line = raw.replace(/\r$/, ''); const n = i + 1;
      const h = line.match(/^\[(.*)\]\s*$/);
      if (h) { const id = h[1] === 'HASH_LOOP' ? 'loop' : (h[1].match(/^HASH_ONCE_([BYXA]\d+)$/) || [])[1]; list = id && lists.has(id) ? id : null; lines.push({ line: n, list, role: 'header', runs: false }); return; }
      const s = line.match(/^(\w+)=(.*)$/);
      if (s && !list) { if (s[1] === 'modactivatekey') { key = s[2]; keyFromFile = true; } if (s[1] === 'defaultenabled') starts = s[2] === 'true'; lines.push({ line: n, list: null, role: 'setting', runs: false }); return; }
      const c = line.match(/^(\S[^(]*)\((.*)\)/);
      if (!c || !list) return;
      let runs = true; const name = c[1].trim();
      if (!names.has(name)) {
        runs = false;
        const near = [...names.keys()].find((k) => k === name.toUpperCase());
        findings.push({ line: n, column: 1, severity: 'error', message: `unknown native "${name}": the plugin skips this line` + (near ? `; write ${near}` : ''), detail: '', fix: near ? { line: n, column: 1, length: new TextEncoder().encode(name).length, text: near, label: 'write ' + near } : null });
      } else if ((c[2].trim() ? c[2].split(',').length : 0) !== names.get(name)) {
        runs = false;
        findings.push({ line: n, column: 1, severity: 'error', message: `${name} takes ${names.get(name)} arguments`, detail: 'its catalogue entry', fix: null });
      }
      lines.push({ line: n, list, role: 'call', runs });
      if (runs) lists.get(list).calls.push({ line: n, name }); else lists.get(list).setAside++;
    });
    const errors = findings.length;
    return { findings, repeats: [], lines, summary: { natives: CAT.length, key, keyFromFile, startsEnabled: starts, errors, warnings: 0, notes: 0, linesSetAside: errors, lists: [...lists.values()] } };
  }
  function catalogue() {
    return { natives: CAT.map(([subject, name, params, hash], i) => ({ name, subject, line: i + 1, hash, params: params.split(', ').map((text) => { const m = text.match(/^(.*?)\s*(\w+)$/); return { text, name: m[2], type: m[1], kind: kindOf(m[1]), pointee: m[1].endsWith('*') ? (m[1] === 'float*' ? 'float' : 'any') : null }; }) })) };
  }
  window.CorvantideCore = { ready: Promise.resolve(), check, catalogue, defaultFile, limits: { fileBytes: 16 * 1024 * 1024 }, version: 'stub' };
})();
