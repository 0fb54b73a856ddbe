// The Corvantide.ini editor. Every judgement of the file (findings, which lines run, the
// parameter kinds, the default file, the size limit) comes from the plugin's own code through
// window.CorvantideCore; this script only shows it, edits the text and keeps the file's bytes.
// File text reaches the page only through textContent and DOM nodes, never as markup.
'use strict';

(() => {
  const byId = (id) => document.getElementById(id);
  const ui = {
    text: byId('text'),
    gutter: byId('gutter'),
    gutterRows: byId('gutterRows'),
    notes: byId('notes'),
    noteRows: byId('noteRows'),
    fileStatus: byId('fileStatus'),
    messages: byId('messages'),
    summaryLine: byId('summaryLine'),
    summaryLists: byId('summaryLists'),
    lineDetails: byId('lineDetails'),
    checkStatus: byId('checkStatus'),
    problems: byId('problems'),
    problemsMore: byId('problemsMore'),
    search: byId('search'),
    searchStatus: byId('searchStatus'),
    results: byId('results'),
    builder: byId('builder'),
    builderEntry: byId('builderEntry'),
    builderFields: byId('builderFields'),
    builderList: byId('builderList'),
    builderPreview: byId('builderPreview'),
    fileInput: byId('fileInput'),
  };

  const CHECK_PAUSE_MS = 350; // a check starts after this pause in typing
  const DRAFT_PAUSE_MS = 1000; // and the draft is kept after this one
  const SHOWN_PROBLEMS = 200;
  const SHOWN_RESULTS = 60;
  const DRAFT_KEY = 'corvantide.draft';
  const CR_LF = '\r\n';

  // The editor's state. `text` of the textarea always has LF line ends; the file's own line end
  // and byte-order mark are kept here and put back on save.
  const state = {
    core: null,
    fileName: 'Corvantide.ini',
    handle: null, // a file handle the browser lets the page write back to, when it has one
    lineEnd: CR_LF,
    bom: false,
    savedText: '', // the text as last opened or saved, to tell whether there are changes
    dirty: false,
    fromDefault: true,
    result: null, // the last check
    checkedText: null, // the text that check was made of
    findingsByLine: new Map(),
    lineInfo: new Map(),
    lineStarts: [0],
    timer: 0,
    draftTimer: 0,
    draftOnOffer: false,
    checks: 0,
    lastCheckMs: 0,
    lastShownMs: 0,
    longestInputMs: 0,
    catalogue: null,
    catalogueOf: null,
    picked: null, // the native of the call builder
  };

  // ---- bytes <-> editor text --------------------------------------------------------------
  // The textarea holds text, the file holds bytes. Bytes that are no UTF-8 text, a CR that ends
  // no line and NUL would be changed or lost by a textarea, so each such byte is shown as one
  // private-use character U+F700 + byte and written back as that very byte: the file keeps all
  // its bytes. The few real characters of that range are escaped byte by byte the same way.
  const ESCAPE_BASE = 0xf700;
  const escapedRange = /[\uF700-\uF7FF]/;
  const encoder = new TextEncoder();

  function escapeByte(byte) {
    return String.fromCharCode(ESCAPE_BASE + byte);
  }

  // Length of the UTF-8 sequence at i, or 0 if the bytes there are not one.
  function sequenceLength(bytes, i) {
    const b = bytes[i];
    const cont = (k) => i + k < bytes.length && (bytes[i + k] & 0xc0) === 0x80;
    if (b < 0x80) return 1;
    if (b >= 0xc2 && b <= 0xdf) return cont(1) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
      const b1 = bytes[i + 1];
      if (b === 0xe0 && !(b1 >= 0xa0)) return 0;
      if (b === 0xed && !(b1 <= 0x9f)) return 0;
      return cont(1) && cont(2) ? 3 : 0;
    }
    if (b >= 0xf0 && b <= 0xf4) {
      const b1 = bytes[i + 1];
      if (b === 0xf0 && !(b1 >= 0x90)) return 0;
      if (b === 0xf4 && !(b1 <= 0x8f)) return 0;
      return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
  }

  // Reads a file's bytes into editor text: { text (LF line ends), bom, lineEnd, mixedEnds,
  // escapedLines (line numbers holding bytes shown as escapes) }.
  function decodeFile(bytes) {
    let body = bytes;
    const bom = bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
    if (bom) body = bytes.subarray(3);
    let decoded = null;
    try {
      decoded = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(body);
    } catch (e) {
      decoded = null;
    }
    let text;
    const escapedLines = [];
    if (decoded !== null && !/[\0\uF700-\uF7FF]|\r(?!\n)/.test(decoded)) {
      text = decoded;
    } else {
      const parts = [];
      let line = 1;
      let start = 0;
      const note = () => {
        if (escapedLines[escapedLines.length - 1] !== line) escapedLines.push(line);
      };
      const flush = (end) => {
        if (end > start) parts.push(new TextDecoder('utf-8').decode(body.subarray(start, end)));
      };
      for (let i = 0; i < body.length; ) {
        const b = body[i];
        const n = sequenceLength(body, i);
        const ownRange = n === 3 && b === 0xef && (body[i + 1] === 0x9c || body[i + 1] === 0x9d || body[i + 1] === 0x9e || body[i + 1] === 0x9f);
        const loneCr = b === 0x0d && body[i + 1] !== 0x0a;
        if (n === 0 || b === 0 || loneCr || ownRange) {
          flush(i);
          const count = ownRange ? 3 : 1;
          for (let k = 0; k < count; k++) parts.push(escapeByte(body[i + k]));
          note();
          i += count;
          start = i;
          continue;
        }
        if (b === 0x0a) line++;
        i += n;
      }
      flush(body.length);
      text = parts.join('');
    }
    const crlf = (text.match(/\r\n/g) || []).length;
    const lf = (text.match(/\n/g) || []).length - crlf;
    const lineEnd = crlf > 0 && crlf >= lf ? CR_LF : lf > 0 ? '\n' : CR_LF;
    if (crlf > 0) text = text.replace(/\r\n/g, '\n');
    return { text, bom, lineEnd, mixedEnds: crlf > 0 && lf > 0 ? { crlf, lf } : null, escapedLines };
  }

  // UTF-8 bytes of editor text, escapes turned back into their bytes.
  function encodeText(text) {
    if (!escapedRange.test(text)) return encoder.encode(text);
    const chunks = [];
    let total = 0;
    let start = 0;
    for (let i = 0; i <= text.length; i++) {
      const c = i < text.length ? text.charCodeAt(i) : -1;
      if (c !== -1 && (c < ESCAPE_BASE || c > ESCAPE_BASE + 0xff)) continue;
      if (i > start) {
        const chunk = encoder.encode(text.slice(start, i));
        chunks.push(chunk);
        total += chunk.length;
      }
      if (c !== -1) {
        chunks.push(Uint8Array.of(c - ESCAPE_BASE));
        total += 1;
      }
      start = i + 1;
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // The bytes the file gets: exactly the editor's text, with the file's line end and mark.
  function fileBytes(text) {
    const body = encodeText(state.lineEnd === CR_LF ? text.replace(/\n/g, CR_LF) : text);
    if (!state.bom) return body;
    const out = new Uint8Array(body.length + 3);
    out.set([0xef, 0xbb, 0xbf]);
    out.set(body, 3);
    return out;
  }

  // Bytes in a line's UTF-8 form of its first `count` characters and back (escapes are 1 byte).
  function charBytes(code) {
    if (code >= ESCAPE_BASE && code <= ESCAPE_BASE + 0xff) return 1;
    if (code < 0x80) return 1;
    if (code < 0x800) return 2;
    if (code >= 0xd800 && code <= 0xdbff) return 4; // with its low half, which counts 0
    if (code >= 0xdc00 && code <= 0xdfff) return 0;
    return 3;
  }
  function charIndexOfByte(line, byteOffset) {
    let bytes = 0;
    let i = 0;
    while (i < line.length && bytes < byteOffset) bytes += charBytes(line.charCodeAt(i++));
    while (i < line.length && charBytes(line.charCodeAt(i)) === 0) i++;
    return i;
  }

  // ---- lines of the editor text -------------------------------------------------------------
  function computeLineStarts(text) {
    const starts = [0];
    let at = text.indexOf('\n');
    while (at !== -1) {
      starts.push(at + 1);
      at = text.indexOf('\n', at + 1);
    }
    return starts;
  }
  function lineCount() {
    return state.lineStarts.length;
  }
  function lineText(text, number) {
    const start = state.lineStarts[number - 1];
    if (start === undefined) return '';
    const next = state.lineStarts[number];
    return text.slice(start, next === undefined ? text.length : next - 1);
  }
  function lineOfOffset(offset) {
    let lo = 0;
    let hi = state.lineStarts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (state.lineStarts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo + 1;
  }

  // ---- small DOM helpers ----------------------------------------------------------------------
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (key === 'class') node.className = value;
      else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value === true ? '' : String(value));
    }
    for (const child of children) {
      if (child === null || child === undefined || child === false) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }
  function say(kind, ...parts) {
    const box = el('div', { class: 'message ' + kind, role: kind === 'error' ? 'alert' : 'status' }, ...parts);
    ui.messages.append(box);
    return box;
  }
  function clearMessages(tag) {
    for (const node of [...ui.messages.children]) if (!tag || node.dataset.tag === tag) node.remove();
  }
  function megabytes(bytes) {
    return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  }

  // ---- file status ----------------------------------------------------------------------------
  function showFileStatus() {
    const parts = [state.fileName];
    if (state.fromDefault && !state.handle) parts.push('(the default file, not saved yet)');
    parts.push('·', state.lineEnd === CR_LF ? 'CR LF line ends' : 'LF line ends');
    if (state.bom) parts.push('· with a byte order mark');
    ui.fileStatus.replaceChildren(parts.join(' '));
    if (state.dirty) ui.fileStatus.append(' ', el('span', { class: 'dirty' }, '· unsaved changes'));
    document.title = (state.dirty ? '* ' : '') + state.fileName + ' – Corvantide.ini editor';
  }
  function setDirty(dirty) {
    if (dirty === state.dirty) return;
    state.dirty = dirty;
    showFileStatus();
  }

  // ---- loading text into the editor -------------------------------------------------------------
  function loadText(text, how) {
    state.fileName = how.name;
    state.handle = how.handle || null;
    state.lineEnd = how.lineEnd;
    state.bom = how.bom;
    state.fromDefault = !!how.fromDefault;
    state.savedText = how.savedText === undefined ? text : how.savedText;
    ui.text.value = text;
    ui.text.setSelectionRange(0, 0);
    ui.text.scrollTop = 0;
    state.dirty = text !== state.savedText;
    state.catalogue = null;
    clearMessages('file');
    showFileStatus();
    checkNow();
  }

  function loadDefault() {
    loadText(state.core.defaultFile().replace(/\r\n/g, '\n'), {
      name: 'Corvantide.ini',
      lineEnd: CR_LF, // what the plugin writes on Windows, and what Notepad keeps
      bom: false,
      fromDefault: true,
    });
  }

  function loadBytes(bytes, name, handle) {
    const file = decodeFile(bytes);
    loadText(file.text, { name, handle, lineEnd: file.lineEnd, bom: file.bom });
    if (file.mixedEnds) {
      say('warning', `${name} ends ${file.mixedEnds.crlf} lines with CR LF and ${file.mixedEnds.lf} with LF; the plugin reads both the same. Saving writes every line with ${file.lineEnd === CR_LF ? 'CR LF' : 'LF'}.`).dataset.tag = 'file';
    }
    if (file.escapedLines.length) {
      const shown = file.escapedLines.slice(0, 10).join(', ') + (file.escapedLines.length > 10 ? ' …' : '');
      say('warning', `${name} has bytes that are no UTF-8 text, or a CR or NUL inside a line (line ${shown}). Each shows as a box; it is checked and saved as the very byte it was, unless you delete it.`).dataset.tag = 'file';
    }
  }

  // Refuses a file over the page's limit before reading it, so a huge file never hangs the tab.
  async function openFile(file, handle) {
    const limit = state.core.limits.fileBytes;
    if (file.size > limit) {
      clearMessages('file');
      say('error', `${file.name} is ${megabytes(file.size)}: the page opens files of up to ${megabytes(limit)} (a Corvantide.ini is about half a megabyte), so it does not open this one. The editor keeps what it had.`).dataset.tag = 'file';
      return;
    }
    if (state.dirty && !window.confirm('Your changes to ' + state.fileName + ' are not saved. Open ' + file.name + ' anyway?')) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    loadBytes(bytes, file.name, handle);
  }

  async function pickFile() {
    if (window.showOpenFilePicker) {
      let handles;
      try {
        handles = await window.showOpenFilePicker({ types: [{ description: 'Corvantide.ini', accept: { 'text/plain': ['.ini'] } }] });
      } catch (e) {
        if (e && e.name === 'AbortError') return;
        ui.fileInput.click();
        return;
      }
      const handle = handles[0];
      await openFile(await handle.getFile(), handle);
      return;
    }
    ui.fileInput.click();
  }

  // ---- saving -----------------------------------------------------------------------------------
  function markSaved(text, how) {
    state.savedText = text;
    state.fromDefault = false;
    setDirty(ui.text.value !== text);
    showFileStatus();
    if (!state.draftOnOffer) clearDraft();
    clearMessages('save');
    say('note', how).dataset.tag = 'save';
  }

  function download(text) {
    const blob = new Blob([fileBytes(text)], { type: 'application/octet-stream' });
    const url = URL.createObjectURL(blob);
    const link = el('a', { href: url, download: state.fileName });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    markSaved(text, `Downloaded as ${state.fileName}. Put it into the game's folder (the one with Corvantide.asi), replacing the old one.`);
  }

  async function writeTo(handle, text) {
    const writable = await handle.createWritable();
    await writable.write(fileBytes(text));
    await writable.close();
  }

  async function save() {
    const text = ui.text.value;
    if (state.handle && state.handle.createWritable) {
      try {
        await writeTo(state.handle, text);
        markSaved(text, `Saved to ${state.fileName}.`);
        return;
      } catch (e) {
        if (e && e.name === 'AbortError') return;
        clearMessages('save');
        say('error', `The browser could not write ${state.fileName} (${e && e.message ? e.message : e}); nothing was lost: the text is still here. Save it as a download instead:`,
          el('button', { type: 'button', onclick: () => download(ui.text.value) }, 'Download a copy')).dataset.tag = 'save';
        return;
      }
    }
    if (window.showSaveFilePicker) {
      let handle;
      try {
        handle = await window.showSaveFilePicker({ suggestedName: state.fileName, types: [{ description: 'Corvantide.ini', accept: { 'text/plain': ['.ini'] } }] });
      } catch (e) {
        if (e && e.name === 'AbortError') return;
        download(text);
        return;
      }
      try {
        await writeTo(handle, text);
      } catch (e) {
        download(text);
        return;
      }
      state.handle = handle;
      state.fileName = handle.name || state.fileName;
      markSaved(text, `Saved to ${state.fileName}.`);
      return;
    }
    download(text);
  }

  // ---- the draft: nothing typed is lost on a reload or a closed tab ------------------------------
  function keepDraft() {
    // An older draft still on offer is never overwritten: the player has not chosen yet.
    if (!state.dirty || state.draftOnOffer) return;
    try {
      localStorage.setItem(DRAFT_KEY, JSON.stringify({
        text: ui.text.value, name: state.fileName, lineEnd: state.lineEnd, bom: state.bom, time: Date.now(),
      }));
      clearMessages('draftfull');
    } catch (e) {
      if (!ui.messages.querySelector('[data-tag="draftfull"]')) {
        say('warning', 'The browser has no room to keep a draft of this text: save before you close the page.').dataset.tag = 'draftfull';
      }
    }
  }
  function clearDraft() {
    try {
      localStorage.removeItem(DRAFT_KEY);
    } catch (e) {
      /* no storage: nothing to clear */
    }
  }
  function offerDraft() {
    let draft = null;
    try {
      draft = JSON.parse(localStorage.getItem(DRAFT_KEY) || 'null');
    } catch (e) {
      draft = null;
    }
    if (!draft || typeof draft.text !== 'string') return;
    state.draftOnOffer = true;
    const lines = computeLineStarts(draft.text).length;
    const when = new Date(draft.time).toLocaleString();
    const box = say('warning', `An unsaved edit of ${draft.name} (${lines.toLocaleString('en')} lines, from ${when}) is kept in this browser.`,
      el('button', { type: 'button', id: 'restoreDraft', onclick: () => {
        box.remove();
        state.draftOnOffer = false;
        loadText(draft.text, { name: draft.name, lineEnd: draft.lineEnd === '\n' ? '\n' : CR_LF, bom: !!draft.bom, savedText: null });
        setDirty(true);
      } }, 'Restore it'),
      el('button', { type: 'button', id: 'discardDraft', onclick: () => {
        box.remove();
        state.draftOnOffer = false;
        clearDraft();
        keepDraft();
      } }, 'Discard it'));
    box.dataset.tag = 'draft';
  }

  // ---- checking ---------------------------------------------------------------------------------
  function scheduleCheck() {
    clearTimeout(state.timer);
    state.timer = setTimeout(checkNow, CHECK_PAUSE_MS);
    clearTimeout(state.draftTimer);
    state.draftTimer = setTimeout(keepDraft, DRAFT_PAUSE_MS);
  }

  function checkNow() {
    clearTimeout(state.timer);
    state.timer = 0;
    const text = ui.text.value;
    const started = performance.now();
    const view = { top: ui.text.scrollTop, height: ui.text.clientHeight };
    let result;
    try {
      result = state.core.check(fileBytes(text));
    } catch (e) {
      result = { error: e && e.message ? e.message : String(e) };
    }
    const checked = performance.now();
    clearMessages('check');
    if (!result || !result.summary) {
      // The text stays as it is; only the check is missing.
      const why = result && result.error ? result.error : 'no answer';
      say('error', `The page could not check this text (${why}). Your text is unchanged and can be saved; corvantide-check.exe checks the saved file.`).dataset.tag = 'check';
      state.checkedText = text;
      return;
    }
    state.result = result;
    state.checkedText = text;
    state.lineStarts = computeLineStarts(text);
    indexResult(result);
    renderSummary(result.summary);
    renderProblems(result);
    ui.notes.classList.remove('stale');
    renderRows(view);
    showLineDetails();
    setDirty(text !== state.savedText);
    state.checks++;
    state.lastCheckMs = checked - started;
    state.lastShownMs = performance.now() - started;
    ui.checkStatus.textContent = `Checked ${lineCount().toLocaleString('en')} lines.`;
    ui.checkStatus.title = `checked in ${Math.round(state.lastCheckMs)} ms, shown in ${Math.round(state.lastShownMs)} ms`;
    ui.checkStatus.dataset.checks = String(state.checks);
  }

  function indexResult(result) {
    state.findingsByLine = new Map();
    for (const finding of result.findings) {
      const list = state.findingsByLine.get(finding.line);
      if (list) list.push(finding);
      else state.findingsByLine.set(finding.line, [finding]);
    }
    state.lineInfo = new Map();
    for (const info of result.lines || []) state.lineInfo.set(info.line, info);
    state.headerOf = new Map();
    for (const list of result.summary.lists) state.headerOf.set(list.id, list.header);
  }

  const SEVERITY_RANK = { error: 0, warning: 1, note: 2 };
  function worst(findings) {
    return findings.reduce((a, b) => (SEVERITY_RANK[b.severity] < SEVERITY_RANK[a.severity] ? b : a));
  }

  function listName(id) {
    if (id === 'loop') return 'every frame';
    return `${id[0]} level ${id.slice(1)}`;
  }

  // What one line shows beside it: its worst finding, else what the plugin does with it.
  function noteFor(number) {
    const findings = state.findingsByLine.get(number);
    const info = state.lineInfo.get(number);
    if (findings && findings.length) {
      const f = worst(findings);
      const more = findings.length > 1 ? ` (+${findings.length - 1} more)` : '';
      return { cls: f.severity, text: `${f.severity}: ${f.message}${more}`, finding: f };
    }
    if (!info) return null;
    if (info.role === 'call') {
      return info.runs
        ? { cls: 'runs', text: `runs: ${listName(info.list)}` }
        : { cls: 'error', text: 'set aside' };
    }
    if (info.role === 'header' && info.list) {
      const list = state.result.summary.lists.find((l) => l.id === info.list);
      const count = list ? list.calls.length : 0;
      if (!count && !(list && list.setAside)) return null;
      const aside = list && list.setAside ? `, ${list.setAside} set aside` : '';
      return { cls: 'other', text: `${listName(info.list)}: ${count} call${count === 1 ? '' : 's'} run${aside}` };
    }
    return null;
  }

  // ---- the rows beside the text: line numbers and notes, only those in view ----------------------
  let rowHeight = 20;
  let padTop = 6;
  function measure() {
    const style = getComputedStyle(ui.text);
    rowHeight = parseFloat(style.lineHeight) || 20;
    padTop = parseFloat(style.paddingTop) || 0;
  }

  // `view` is the textarea's scroll position and height when the caller read them before
  // changing the page (read after a change, they cost a layout of the whole text).
  function renderRows(view) {
    const top = view ? view.top : ui.text.scrollTop;
    const height = view ? view.height : ui.text.clientHeight;
    const first = Math.max(1, Math.floor((top - padTop) / rowHeight) + 1);
    const last = Math.min(lineCount(), first + Math.ceil(height / rowHeight) + 1);
    const current = lineOfOffset(ui.text.selectionStart);
    const numbers = [];
    const notes = [];
    for (let n = first; n <= last; n++) {
      const y = padTop + (n - 1) * rowHeight - top;
      const numberRow = el('div', { class: n === current ? 'row current' : 'row', style: `top:${y}px` }, String(n));
      numbers.push(numberRow);
      const note = noteFor(n);
      if (!note) continue;
      numberRow.classList.add('marked');
      const row = el('div', { class: 'row ' + note.cls, style: `top:${y}px`, title: note.finding && note.finding.detail ? note.text + '\n' + note.finding.detail : note.text, 'data-line': n });
      // The notes are for the eye and the mouse; the keyboard reaches the same fix under the text.
      if (note.finding && note.finding.fix) row.append(fixButton(note.finding, -1));
      row.append(note.text);
      row.addEventListener('click', (event) => {
        if (event.target.tagName !== 'BUTTON') goToLine(n);
      });
      notes.push(row);
    }
    ui.gutterRows.replaceChildren(...numbers);
    ui.noteRows.replaceChildren(...notes);
  }

  function fixButton(finding, tabIndex) {
    return el('button', { type: 'button', class: 'fix', tabindex: tabIndex, title: 'Apply: ' + finding.fix.label, onclick: () => applyFix(finding) }, finding.fix.label);
  }

  function showLineDetails() {
    const number = lineOfOffset(ui.text.selectionStart);
    const findings = state.findingsByLine.get(number) || [];
    const info = state.lineInfo.get(number);
    const parts = [el('p', { class: 'muted' }, `Line ${number}`)];
    for (const f of findings) {
      const p = el('p', {}, el('span', { class: 'severity ' + f.severity }, f.severity + ': '), f.message);
      if (f.fix) p.append(' ', fixButton(f));
      parts.push(p);
      if (f.detail) parts.push(el('p', { class: 'detail' }, f.detail));
    }
    if (!findings.length && info && info.role === 'call') {
      parts.push(el('p', {}, info.runs ? `The plugin runs this call: ${listName(info.list)} (${state.headerOf.get(info.list)}).` : 'The plugin sets this line aside.'));
    }
    ui.lineDetails.replaceChildren(...parts);
  }

  function goToLine(number, column) {
    const start = state.lineStarts[number - 1];
    if (start === undefined) return;
    const line = lineText(ui.text.value, number);
    const at = start + (column ? charIndexOfByte(line, column - 1) : 0);
    ui.text.focus();
    ui.text.setSelectionRange(at, at);
    const wanted = padTop + (number - 1) * rowHeight;
    if (wanted < ui.text.scrollTop || wanted > ui.text.scrollTop + ui.text.clientHeight - 2 * rowHeight) {
      ui.text.scrollTop = Math.max(0, wanted - ui.text.clientHeight / 3);
    }
    renderRows();
    showLineDetails();
  }

  // ---- edits that keep the editor's undo history -------------------------------------------------
  function replaceRange(start, end, replacement) {
    ui.text.focus();
    ui.text.setSelectionRange(start, end);
    let done = false;
    try {
      done = document.execCommand('insertText', false, replacement);
    } catch (e) {
      done = false;
    }
    if (!done) ui.text.setRangeText(replacement, start, end, 'end');
  }

  function applyFix(finding) {
    const fix = finding.fix;
    if (state.checkedText !== ui.text.value) checkNow(); // the fix is for the text as checked
    const current = (state.findingsByLine.get(fix.line) || []).find((f) => f.fix && f.message === finding.message && f.fix.text === fix.text);
    if (!current) return;
    const line = lineText(ui.text.value, fix.line);
    const from = charIndexOfByte(line, fix.column - 1);
    const to = charIndexOfByte(line, fix.column - 1 + fix.length);
    const start = state.lineStarts[fix.line - 1];
    replaceRange(start + from, start + to, fix.text);
    checkNow();
    goToLine(fix.line);
  }

  // ---- the header: what the plugin will run ---------------------------------------------------------
  function renderSummary(summary) {
    const key = `On/off key ${summary.key}${summary.keyFromFile ? '' : ' (the default)'}`;
    const starts = summary.startsEnabled ? 'starts switched on' : 'starts switched off';
    const counts = `${summary.errors} errors, ${summary.warnings} warnings, ${summary.notes} notes; ${summary.linesSetAside} lines set aside`;
    ui.summaryLine.replaceChildren(
      el('strong', {}, key), `; ${starts}; ${summary.natives.toLocaleString('en')} natives in the catalogue. `,
      el('span', { class: summary.errors ? 'set-aside' : '' }, counts));
    const blocks = [];
    const loop = summary.lists.find((l) => l.id === 'loop');
    if (loop) {
      const names = loop.calls.map((c) => c.name).join(', ');
      blocks.push(el('div', { class: 'list loop-calls', 'data-list': 'loop' },
        el('strong', {}, 'Every frame '), `${loop.header}: `, names || 'nothing',
        loop.setAside ? el('span', { class: 'set-aside' }, ` (${loop.setAside} set aside)`) : null));
    }
    const byButton = new Map();
    for (const list of summary.lists) {
      if (list.id === 'loop' || (!list.calls.length && !list.setAside)) continue;
      const button = list.id[0];
      if (!byButton.has(button)) byButton.set(button, []);
      byButton.get(button).push(list);
    }
    for (const [button, lists] of byButton) {
      const row = el('div', { class: 'list', 'data-button': button }, el('strong', {}, `Hold ${button}: `));
      for (const list of lists) {
        const n = list.calls.length;
        const label = `${list.id.slice(1)}: ${n} call${n === 1 ? '' : 's'}` + (list.setAside ? `, ${list.setAside} set aside` : '');
        const title = `${list.header}: ` + (list.calls.map((c) => c.name).join(', ') || 'nothing runs');
        const headerLine = [...state.lineInfo.values()].find((i) => i.role === 'header' && i.list === list.id);
        row.append(el('button', {
          type: 'button', class: list.setAside ? 'set-aside' : '', title, 'data-list': list.id,
          onclick: () => goToLine(headerLine ? headerLine.line : (list.calls[0] || {}).line || 1),
        }, label));
      }
      blocks.push(row);
    }
    if (byButton.size === 0) blocks.push(el('div', { class: 'list muted' }, 'No button level has a call.'));
    ui.summaryLists.replaceChildren(...blocks);
  }

  function renderProblems(result) {
    const items = [];
    let count = 0;
    for (const f of result.findings) {
      count++;
      if (items.length >= SHOWN_PROBLEMS) continue;
      const where = f.line ? `line ${f.line}` : 'the file';
      const item = el('li', { class: f.severity },
        el('button', { type: 'button', class: 'go', onclick: () => (f.line ? goToLine(f.line, f.column) : null) },
          el('span', { class: 'severity ' + f.severity }, `${where}: ${f.severity}`)), ' ', f.message);
      if (f.fix) item.append(' ', fixButton(f));
      items.push(item);
    }
    ui.problems.replaceChildren(...items);
    const repeats = (result.repeats || []).reduce((sum, r) => sum + r.count, 0);
    const hidden = count - items.length + repeats;
    ui.problemsMore.textContent = count === 0 && repeats === 0
      ? 'No problems: the plugin runs every call line.'
      : hidden > 0 ? `and ${hidden.toLocaleString('en')} more (each line shows its own beside it)` : '';
  }

  // ---- the catalogue: search and the call builder -------------------------------------------------
  function catalogue() {
    const text = ui.text.value;
    if (state.catalogue && state.catalogueOf === text) return state.catalogue;
    state.catalogue = state.core.catalogue(fileBytes(text)).natives;
    state.catalogueOf = text;
    return state.catalogue;
  }

  function search() {
    const query = ui.search.value.trim();
    if (!query) {
      ui.results.replaceChildren();
      ui.searchStatus.textContent = '';
      return;
    }
    const subjectMatch = query.match(/\[([^\]]*)\]/);
    const subject = subjectMatch ? subjectMatch[1].trim().toUpperCase() : null;
    const words = query.replace(/\[[^\]]*\]/, ' ').toUpperCase().split(/[\s_]+/).filter(Boolean);
    let natives;
    try {
      natives = catalogue();
    } catch (e) {
      ui.searchStatus.textContent = 'The page could not read the catalogue of this text (' + (e && e.message ? e.message : e) + ').';
      return;
    }
    const found = natives.filter((n) => (subject === null || n.subject.toUpperCase() === subject) && words.every((w) => n.name.includes(w)));
    ui.searchStatus.textContent = found.length === 0
      ? 'No native matches.'
      : (found.length === 1 ? '1 native matches' : `${found.length.toLocaleString('en')} natives match`)
        + (found.length > SHOWN_RESULTS ? `; the first ${SHOWN_RESULTS} are shown.` : '.');
    ui.results.replaceChildren(...found.slice(0, SHOWN_RESULTS).map((n) => el('li', {},
      el('button', { type: 'button', 'data-native': n.name, onclick: () => pickNative(n) },
        `${n.name}(${n.params.map((p) => p.text).join(', ')})`, el('span', { class: 'subject' }, n.subject ? ` [${n.subject}]` : '')))));
  }

  // What the builder offers for a parameter, by the core's kind of it.
  const KIND_FIELDS = {
    int: { value: '0', hint: 'a whole number' },
    float: { value: '0.0', hint: 'a decimal' },
    hash: { value: '0x0', hint: 'a name (it is hashed for you) or 0x and hexadecimal digits' },
    text: { value: '', hint: 'text, passed as written' },
    any: { value: '0', hint: 'a whole number, often 0' },
  };

  function paramField(param, index) {
    const id = `param${index}`;
    const label = el('label', { for: id }, `${param.text}`);
    let control;
    let read;
    let hint;
    if (param.kind === 'bool') {
      control = el('select', { id }, el('option', {}, 'false'), el('option', {}, 'true'));
      read = () => control.value;
      hint = 'true or false';
    } else if (param.kind === 'entity') {
      const own = ['ped', 'player', 'vehicle'];
      const wanted = own.includes(param.type.toLowerCase()) ? param.type.toLowerCase() : 'ped';
      const choice = el('select', { id }, ...own.map((w) => el('option', { selected: w === wanted }, w)), el('option', { value: '' }, 'a number…'));
      const number = el('input', { type: 'text', 'aria-label': `${param.name}: a number`, value: '0', hidden: true });
      choice.addEventListener('change', () => {
        number.hidden = choice.value !== '';
      });
      read = () => (choice.value === '' ? number.value.trim() : choice.value);
      hint = 'your character, your player, your vehicle';
      control = el('div', { class: 'field-row' }, choice, number);
    } else if (param.kind === 'pointer') {
      const input = el('input', { type: 'text', id, value: '', disabled: param.pointee === 'vector' });
      read = () => '&' + input.value.trim();
      hint = param.pointee === 'vector'
        ? '& alone: the native writes into an empty place'
        : `& and a start value (${param.pointee || 'any'}), or nothing for an empty place`;
      control = el('div', { class: 'field-row' }, el('span', { class: 'amp' }, '&'), input);
    } else {
      const offer = KIND_FIELDS[param.kind] || KIND_FIELDS.any;
      control = el('input', { type: 'text', id, value: offer.value });
      read = () => control.value.trim();
      hint = offer.hint;
    }
    control.addEventListener('input', preview);
    control.addEventListener('change', preview);
    return { node: el('div', {}, label, control, el('span', { class: 'hint' }, hint)), read };
  }

  function pickNative(native) {
    const fields = native.params.map(paramField);
    state.picked = { native, fields };
    ui.builderEntry.textContent = `${native.name}(${native.params.map((p) => p.text).join(', ')})`;
    ui.builderFields.replaceChildren(...fields.map((f) => f.node));
    const lists = state.result ? state.result.summary.lists : [];
    const previous = ui.builderList.value;
    ui.builderList.replaceChildren(...lists.map((l) => el('option', { value: l.id }, `${listName(l.id)} ${l.header}`)));
    if (previous) ui.builderList.value = previous;
    ui.builder.hidden = false;
    preview();
    const first = ui.builderFields.querySelector('input, select');
    (first || ui.builderList).focus();
  }

  function builtLine() {
    const { native, fields } = state.picked;
    return `${native.name}(${fields.map((f) => f.read()).join(', ')})`;
  }
  function preview() {
    if (state.picked) ui.builderPreview.textContent = builtLine();
  }

  // Puts the built call under its list's header: after that list's last call line, else right
  // under its header, else under a new header after the last line of the call sections.
  function addBuiltLine() {
    if (!state.picked) return;
    if (state.checkedText !== ui.text.value) checkNow();
    const id = ui.builderList.value;
    const list = state.result.summary.lists.find((l) => l.id === id);
    if (!list) return;
    const callLine = builtLine();
    const infos = [...state.lineInfo.values()];
    const header = infos.find((i) => i.role === 'header' && i.list === id);
    const calls = infos.filter((i) => i.role === 'call' && i.list === id && header && i.line > header.line);
    const text = ui.text.value;
    let after;
    let insert;
    if (header) {
      after = calls.length ? Math.max(...calls.map((i) => i.line)) : header.line;
      insert = callLine;
    } else {
      const inSections = infos.filter((i) => i.list && (i.role === 'call' || i.role === 'header'));
      after = inSections.length ? Math.max(...inSections.map((i) => i.line)) : lineCount();
      insert = `\n${list.header}\n${callLine}`;
    }
    const lineEndAt = state.lineStarts[after] === undefined ? text.length : state.lineStarts[after] - 1;
    replaceRange(lineEndAt, lineEndAt, '\n' + insert);
    checkNow();
    const added = lineOfOffset(lineEndAt + insert.length + 1);
    goToLine(added);
    clearMessages('builder');
    say('note', `Added line ${added} under ${list.header}: ${callLine}`).dataset.tag = 'builder';
  }

  // ---- wiring -------------------------------------------------------------------------------------
  function onInput() {
    const started = performance.now();
    if (!state.dirty) setDirty(true);
    ui.notes.classList.add('stale');
    scheduleCheck();
    requestAnimationFrame(() => {
      state.lineStarts = computeLineStarts(ui.text.value);
      renderRows();
    });
    state.longestInputMs = Math.max(state.longestInputMs, performance.now() - started);
  }

  function wire() {
    ui.text.addEventListener('input', onInput);
    ui.text.addEventListener('scroll', () => renderRows(), { passive: true });
    const caretMoved = () => {
      renderRows();
      if (state.checkedText === ui.text.value) showLineDetails();
    };
    ui.text.addEventListener('keyup', caretMoved);
    ui.text.addEventListener('click', caretMoved);
    window.addEventListener('resize', () => {
      measure();
      renderRows();
    });
    byId('open').addEventListener('click', pickFile);
    byId('save').addEventListener('click', save);
    byId('download').addEventListener('click', () => download(ui.text.value));
    byId('fresh').addEventListener('click', () => {
      if (state.dirty && !window.confirm('Your changes to ' + state.fileName + ' are not saved. Start from the default file anyway?')) return;
      loadDefault();
    });
    ui.fileInput.addEventListener('change', () => {
      const file = ui.fileInput.files[0];
      ui.fileInput.value = '';
      if (file) openFile(file, null);
    });
    document.addEventListener('keydown', (event) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 's') {
        event.preventDefault();
        save();
      } else if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'o') {
        event.preventDefault();
        pickFile();
      }
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', async (event) => {
      event.preventDefault();
      const item = event.dataTransfer.items && event.dataTransfer.items[0];
      let handle = null;
      if (item && item.getAsFileSystemHandle) {
        try {
          const h = await item.getAsFileSystemHandle();
          if (h && h.kind === 'file') handle = h;
        } catch (e) {
          handle = null;
        }
      }
      const file = handle ? await handle.getFile() : event.dataTransfer.files[0];
      if (file) openFile(file, handle);
    });
    window.addEventListener('beforeunload', (event) => {
      if (!state.dirty) return;
      keepDraft();
      event.preventDefault();
      event.returnValue = '';
    });
    let searchTimer = 0;
    ui.search.addEventListener('input', () => {
      clearTimeout(searchTimer);
      searchTimer = setTimeout(search, 150);
    });
    ui.builderList.addEventListener('change', preview);
    byId('builderAdd').addEventListener('click', addBuiltLine);
  }

  async function start() {
    ui.checkStatus.textContent = 'Starting the checker…';
    try {
      state.core = await window.CorvantideCore.ready.then(() => window.CorvantideCore);
    } catch (e) {
      say('error', 'The checker could not start in this browser: ' + (e && e.message ? e.message : e) + '. The plugin and corvantide-check.exe still check the file.');
      return;
    }
    byId('coreVersion').textContent = 'Corvantide ' + state.core.version;
    measure();
    wire();
    loadDefault();
    offerDraft();
    // For the browser tests and the curious: the page's own counts and timings, and what a
    // click on a problem does.
    window.CorvantidePage = Object.freeze({
      checks: () => state.checks,
      upToDate: () => state.checkedText === ui.text.value,
      lastCheckMs: () => state.lastCheckMs,
      lastShownMs: () => state.lastShownMs,
      longestInputMs: () => state.longestInputMs,
      checkNow,
      goToLine,
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
