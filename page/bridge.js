// The bridge between the page and the plugin's own check, compiled to WebAssembly and embedded in
// the page (base64, in the element #corvantide-module). It starts the module with the few system
// calls it imports answered here (no file, no clock, no network), and gives the page
// window.CorvantideCore:
//   await CorvantideCore.ready
//   CorvantideCore.check(text)      the check's answer (object); text: a string or a Uint8Array
//   CorvantideCore.catalogue(text)  the natives of the file's catalogue (object)
//   CorvantideCore.defaultFile()    the plugin's default file, as it writes it (string)
//   CorvantideCore.limits           { fileBytes: N }, the largest file the page checks
//   CorvantideCore.version          the plugin's version (string)
// Texts cross as UTF-8 bytes; a string is encoded, a Uint8Array passed as it is (a file that is not
// valid UTF-8 is checked byte for byte).
(function () {
  'use strict';

  const encoder = new TextEncoder();
  // Answers are valid UTF-8; a byte-order mark in the default file would be kept.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

  function moduleBytes() {
    const element = document.getElementById('corvantide-module');
    const text = atob(element.textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The system calls the module imports (wasi_snapshot_preview1). It never opens a file; what it
  // writes to its standard output or error goes to the console.
  class ModuleExit extends Error {}
  function systemCalls(memory) {
    const ERRNO_SUCCESS = 0;
    const ERRNO_BADF = 8;
    const ERRNO_NOSYS = 52;
    const view = () => new DataView(memory().buffer);
    return {
      fd_write(fd, iovs, iovsCount, written) {
        const data = view();
        let total = 0;
        let text = '';
        for (let i = 0; i < iovsCount; ++i) {
          const address = data.getUint32(iovs + 8 * i, true);
          const length = data.getUint32(iovs + 8 * i + 4, true);
          text += decoder.decode(new Uint8Array(memory().buffer, address, length));
          total += length;
        }
        if (fd === 1 || fd === 2) console[fd === 1 ? 'log' : 'error']('Corvantide: ' + text);
        data.setUint32(written, total, true);
        return fd === 1 || fd === 2 ? ERRNO_SUCCESS : ERRNO_BADF;
      },
      fd_close() { return ERRNO_BADF; },
      fd_seek() { return ERRNO_BADF; },
      fd_read() { return ERRNO_BADF; },
      fd_fdstat_get() { return ERRNO_BADF; },
      fd_prestat_get() { return ERRNO_BADF; },
      fd_prestat_dir_name() { return ERRNO_BADF; },
      path_open() { return ERRNO_NOSYS; },
      environ_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ERRNO_SUCCESS;
      },
      environ_get() { return ERRNO_SUCCESS; },
      args_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ERRNO_SUCCESS;
      },
      args_get() { return ERRNO_SUCCESS; },
      clock_time_get(id, precision, time) {
        view().setBigUint64(time, 0n, true);
        return ERRNO_SUCCESS;
      },
      random_get(buffer, length) {
        crypto.getRandomValues(new Uint8Array(memory().buffer, buffer, length));
        return ERRNO_SUCCESS;
      },
      proc_exit(code) { throw new ModuleExit('the module ended with status ' + code); },
    };
  }

  let compiled = null;
  let exports = null;

  // A fresh instance of the module: at the start, and after one stopped (memory ran out).
  function startInstance() {
    let instance = null;
    const calls = systemCalls(() => instance.exports.memory);
    const imports = { wasi_snapshot_preview1: {} };
    for (const name of WebAssembly.Module.imports(compiled).map((i) => i.name))
      imports.wasi_snapshot_preview1[name] =
        calls[name] || (() => { throw new Error('the module asked for ' + name); });
    instance = new WebAssembly.Instance(compiled, imports);
    exports = instance.exports;
    if (exports._initialize) exports._initialize();
    exports.corvantide_start();
  }

  // The UTF-8 text of an answer: `answer` gives the address of two 32-bit words, where the text
  // starts and how many bytes it has.
  function answerText(answer) {
    const words = new Uint32Array(exports.memory.buffer, answer, 2);
    return decoder.decode(new Uint8Array(exports.memory.buffer, words[0], words[1]));
  }

  function bytesOf(text) {
    if (text instanceof Uint8Array) return text;
    if (typeof text === 'string') return encoder.encode(text);
    throw new TypeError('a text (string or Uint8Array) is needed');
  }

  // Calls the export `name` with the bytes of `text` in the module's memory. If the module stops
  // (memory ran out), a fresh one takes its place and the check gives its out-of-memory answer.
  function ask(name, text) {
    const bytes = bytesOf(text);
    let address = 0;
    try {
      address = exports.corvantide_alloc(bytes.length);
      if (address === 0) throw new RangeError('no memory for the text');
      new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
      const answer = answerText(exports[name](address, bytes.length));
      exports.corvantide_free(address);
      return answer;
    } catch (error) {
      let ranOut = error instanceof RangeError;
      try {
        ranOut = ranOut || exports.corvantide_out_of_memory() === 1;
      } catch (ignored) {
        // A module that cannot say is started again all the same.
      }
      startInstance();
      if (!ranOut) throw error;
      if (name === 'corvantide_check') return answerText(exports.corvantide_out_of_memory_answer());
      throw new RangeError('the page ran out of memory while reading this file');
    }
  }

  const core = {
    limits: null,
    version: null,
    check(text) { return JSON.parse(ask('corvantide_check', text)); },
    catalogue(text) { return JSON.parse(ask('corvantide_catalogue', text)); },
    defaultFile() { return answerText(exports.corvantide_default_file()); },
  };
  core.ready = WebAssembly.compile(moduleBytes()).then((module) => {
    compiled = module;
    startInstance();
    const limits = JSON.parse(answerText(exports.corvantide_limits()));
    core.limits = { fileBytes: limits.fileBytes };
    core.version = limits.version;
    return core;
  });
  window.CorvantideCore = core;
})();
