// A minimal page: the check of the text area's text, as the plugin's checker words it.
(function () {
  'use strict';
  const file = document.getElementById('file');
  const report = document.getElementById('report');
  function show() {
    const answer = CorvantideCore.check(file.value);
    const lines = answer.findings.map(
      (f) => `line ${f.line}:${f.column}: ${f.severity}: ${f.message}` + (f.detail ? `\n    ${f.detail}` : ''));
    const s = answer.summary;
    lines.push(`${s.errors} errors, ${s.warnings} warnings, ${s.notes} notes; on/off key ${s.key}`);
    report.textContent = lines.join('\n');
  }
  CorvantideCore.ready.then(() => {
    document.getElementById('default-file').addEventListener('click', () => {
      file.value = CorvantideCore.defaultFile();
      show();
    });
    file.addEventListener('input', show);
    show();
  });
})();
