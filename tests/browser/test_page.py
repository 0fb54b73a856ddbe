"""Corvantide.html driven in headless Chromium from file://, as a player uses it.

Run: python3 -m unittest discover -s tests/browser -v   (Debian's python3-selenium, chromium and
chromium-driver). CORVANTIDE_PAGE names the page (default build/wasm/page/Corvantide.html),
CORVANTIDE_CHECK the native checker the saved files are given to (default
build/ci/tools/corvantide-check), CORVANTIDE_SCREENSHOT where the broken file's picture goes.
"""

import base64
import json
import os
import statistics
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ROOT = Path(__file__).resolve().parents[2]
PAGE = Path(os.environ.get('CORVANTIDE_PAGE', ROOT / 'build/wasm/page/Corvantide.html')).resolve()
CHECK = Path(os.environ.get('CORVANTIDE_CHECK', ROOT / 'build/ci/tools/corvantide-check')).resolve()
SCREENSHOT = Path(os.environ.get('CORVANTIDE_SCREENSHOT', ROOT / 'build/browser/page-broken-file.png'))
FIXTURES = Path(__file__).resolve().parent / 'fixtures'
GOLDEN = ROOT / 'tests/golden'


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get('CORVANTIDE_CHROMIUM', '/usr/bin/chromium')
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=1400,1000'):
        options.add_argument(argument)
    # A page with unsaved changes asks before it is left; the tests leave pages often.
    options.set_capability('unhandledPromptBehavior', 'accept')
    return webdriver.Chrome(service=Service(os.environ.get('CORVANTIDE_CHROMEDRIVER', '/usr/bin/chromedriver')),
                            options=options)


def run_checker(path):
    """The native checker's JSON report of a file: (exit status, diagnostics, summary)."""
    result = subprocess.run([str(CHECK), '--json', str(path)], capture_output=True, timeout=60)
    items = [json.loads(line) for line in result.stdout.decode().splitlines()]
    return (result.returncode, [i for i in items if i['kind'] == 'diagnostic'],
            next(i for i in items if i['kind'] == 'summary'))


class PageTest(unittest.TestCase):
    driver = None
    catalogue = None  # the default file's catalogue part, as bytes with LF line ends

    @classmethod
    def setUpClass(cls):
        if not PAGE.is_file():
            raise FileNotFoundError(f'{PAGE} is not built (cmake --build --preset wasm --target corvantide_page)')
        cls.driver = start_browser()
        cls.scratch = tempfile.TemporaryDirectory(prefix='corvantide-browser-')
        cls.driver.get(PAGE.as_uri())
        WebDriverWait(cls.driver, 20).until(lambda d: d.execute_script('return !!window.CorvantidePage'))
        default = cls.driver.execute_script('return CorvantideCore.defaultFile()')
        default = default.replace('\r\n', '\n')
        cls.default_text = default
        cls.catalogue = default[default.index('\n[BUILTIN]\n') + 1:].encode()

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
            cls.scratch.cleanup()

    # ---- helpers ----------------------------------------------------------------------------
    def load(self):
        """A fresh page: no draft kept from an earlier test, the default file in the editor."""
        self.driver.get('about:blank')  # leaving the last test's page may keep its draft
        self.driver.execute_cdp_cmd('Storage.clearDataForOrigin', {'origin': 'file://', 'storageTypes': 'local_storage'})
        self.driver.get(PAGE.as_uri())
        self.wait_ready()
        self.assertEqual(self.driver.find_elements(By.ID, 'restoreDraft'), [])

    def wait_ready(self):
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script('return !!window.CorvantidePage && CorvantidePage.checks() > 0'))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def checks(self):
        return self.js('return CorvantidePage.checks()')

    def wait_checked(self, before):
        WebDriverWait(self.driver, 10).until(
            lambda d: d.execute_script('return CorvantidePage.checks() > arguments[0] && CorvantidePage.upToDate()', before))

    def write_fixture(self, name, data):
        path = Path(self.scratch.name) / name
        path.write_bytes(data)
        return path

    def with_catalogue(self, sections, line_end=b'\n'):
        return (sections + self.catalogue).replace(b'\n', line_end) if line_end != b'\n' else sections + self.catalogue

    def open_file(self, path):
        before = self.checks()
        field = self.driver.find_element(By.ID, 'fileInput')
        self.js('arguments[0].hidden = false', field)
        field.send_keys(str(path))
        self.js('arguments[0].hidden = true', field)
        self.wait_checked(before)

    def text(self):
        return self.js('return document.getElementById("text").value')

    def note(self, line):
        """What the page shows beside a line (the line is scrolled into view first)."""
        self.js('CorvantidePage.goToLine(arguments[0])', line)
        rows = self.driver.find_elements(By.CSS_SELECTOR, f'#noteRows .row[data-line="{line}"]')
        return rows[0] if rows else None

    def note_text(self, line):
        row = self.note(line)
        return row.text if row else ''

    def summary_lists(self):
        return self.driver.find_element(By.ID, 'summaryLists')

    def level_button(self, list_id):
        return self.driver.find_element(By.CSS_SELECTOR, f'#summaryLists button[data-list="{list_id}"]')

    def download_dir(self):
        folder = Path(tempfile.mkdtemp(dir=self.scratch.name, prefix='downloads-'))
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': str(folder)})
        return folder

    def downloaded(self, folder):
        def done(_):
            files = [p for p in folder.iterdir() if not p.name.endswith('.crdownload')]
            return files[0] if files else None
        return WebDriverWait(self.driver, 10).until(done)

    def save_by_download(self):
        folder = self.download_dir()
        self.driver.find_element(By.ID, 'download').click()
        return self.downloaded(folder)

    def type_at_end_of(self, line, keys):
        self.js('CorvantidePage.goToLine(arguments[0])', line)
        area = self.driver.find_element(By.ID, 'text')
        before = self.checks()
        area.send_keys(Keys.END, *keys)
        self.wait_checked(before)

    def problems(self):
        return self.js('''return [...document.querySelectorAll('#problems li')].map((li) => li.textContent)''')

    # ---- the cases ----------------------------------------------------------------------------
    def test_default_file_is_clean_and_its_header_shows_what_runs(self):
        self.load()
        self.assertEqual(self.problems(), [])
        summary = self.driver.find_element(By.ID, 'summary').text
        self.assertIn('On/off key F5', summary)
        self.assertIn('starts switched off', summary)
        self.assertIn('6,673 natives', summary)
        loop = self.driver.find_element(By.CSS_SELECTOR, '#summaryLists [data-list="loop"]').text
        for name in ('INVALIDATE_CINEMATIC_VEHICLE_IDLE_MODE', 'INVALIDATE_IDLE_CAM', 'REMOVE_WEAPON_FROM_PED'):
            self.assertIn(name, loop)
        levels = [b.text for b in self.driver.find_elements(By.CSS_SELECTOR, '#summaryLists [data-button="B"] button')]
        self.assertEqual(levels, ['1: 1 call', '2: 2 calls', '3: 1 call'])
        self.assertIn('runs: every frame', self.note_text(6))
        # Saved untouched, the default file is what the plugin writes on Windows: CR LF, no mark.
        saved = self.save_by_download().read_bytes()
        self.assertEqual(saved, self.default_text.encode().replace(b'\n', b'\r\n'))
        status, diagnostics, summary = run_checker(self.save_by_download())
        self.assertEqual((status, diagnostics), (0, []))

    def test_broken_file_shows_the_checkers_findings_beside_its_lines(self):
        self.load()
        path = self.write_fixture('Corvantide.ini', self.with_catalogue((GOLDEN / 'checker_session.ini').read_bytes(), b'\r\n'))
        self.open_file(path)
        status, diagnostics, native = run_checker(path)
        self.assertEqual(status, 2)
        for d in diagnostics:
            with self.subTest(line=d['line']):
                row = self.note(d['line'])
                self.assertIsNotNone(row, f'nothing beside line {d["line"]}')
                self.assertIn(d['severity'], row.get_attribute('class'))
                self.assertIn(d['message'][:60], row.get_attribute('title'))
        shown = self.problems()
        self.assertEqual(len(shown), len(diagnostics))
        summary = self.driver.find_element(By.ID, 'summaryLine').text
        self.assertIn(f"{native['errors']} errors, {native['warnings']} warnings", summary)
        # Beside a line the plugin runs: that it runs, and in which list.
        self.assertIn('runs: every frame', self.note_text(6))
        self.assertIn('runs: B level 2', self.note_text(16))
        SCREENSHOT.parent.mkdir(parents=True, exist_ok=True)
        # The picture for the README: the line with the misspelled name under the cursor.
        self.js('CorvantidePage.goToLine(20)')
        self.js('document.getElementById("text").scrollTop = 0; document.getElementById("text").dispatchEvent(new Event("scroll"))')
        self.driver.save_screenshot(str(SCREENSHOT))

    def test_typed_misspelling_gets_the_suggestion_and_its_fix_applies(self):
        self.load()
        header = self.text().split('\n').index('[HASH_ONCE_Y1]') + 1
        self.type_at_end_of(header, [Keys.ENTER, 'SET_PLAYER_INVINCIBEL(player, true)'])
        line = header + 1
        row = self.note(line)
        self.assertIn('error', row.get_attribute('class'))
        self.assertIn('SET_PLAYER_INVINCIBLE', row.text)
        self.assertEqual(self.level_button('Y1').text, '1: 0 calls, 1 set aside')
        fix = row.find_element(By.CSS_SELECTOR, 'button.fix')
        self.assertIn('SET_PLAYER_INVINCIBLE', fix.text)
        before = self.checks()
        fix.click()
        self.wait_checked(before)
        self.assertEqual(self.text().split('\n')[line - 1], 'SET_PLAYER_INVINCIBLE(player, true)')
        self.assertIn('runs: Y level 1', self.note_text(line))
        self.assertEqual(self.level_button('Y1').text, '1: 1 call')
        self.assertEqual(self.problems(), [])
        # The fix is an edit like any other: undo brings the typed line back.
        self.driver.find_element(By.ID, 'text').send_keys(Keys.CONTROL, 'z')
        self.assertEqual(self.text().split('\n')[line - 1], 'SET_PLAYER_INVINCIBEL(player, true)')


    def test_saved_bytes_are_the_files_own_line_ends_mark_and_bytes(self):
        clean = (b'[Settings]\nmodactivatekey=F6\ndefaultenabled=true\n\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n\n'
                 b'[HASH_ONCE_B1]\n\n')
        odd = clean.replace(b'INVALIDATE_IDLE_CAM()\n', b'INVALIDATE_IDLE_CAM()\n; caf\xe9 \xff\xfe remark\n; one\rline\n')
        cases = [
            ('CR LF', b'', b'\r\n', clean),
            ('LF', b'', b'\n', clean),
            ('byte order mark and CR LF', b'\xef\xbb\xbf', b'\r\n', clean),
            ('bytes that are no UTF-8 and a lone CR', b'', b'\n', odd),
        ]
        for name, mark, line_end, sections in cases:
            with self.subTest(name):
                self.load()
                original = mark + self.with_catalogue(sections, line_end)
                path = self.write_fixture('Corvantide.ini', original)
                self.open_file(path)
                self.assertEqual(self.save_by_download().read_bytes(), original, 'saved untouched')
                header = self.text().split('\n').index('[HASH_ONCE_B1]') + 1
                self.type_at_end_of(header, [Keys.ENTER, 'CLEAR_PED_TASKS(ped)'])
                saved_path = self.save_by_download()
                at = original.index(b'[HASH_ONCE_B1]') + len(b'[HASH_ONCE_B1]')
                expected = original[:at] + line_end + b'CLEAR_PED_TASKS(ped)' + original[at:]
                self.assertEqual(saved_path.read_bytes(), expected)
                # The native checker reads the saved file as the page showed it.
                status, diagnostics, native = run_checker(saved_path)
                shown = self.driver.find_element(By.ID, 'summaryLine').text
                self.assertIn(f"{native['errors']} errors, {native['warnings']} warnings, {native['notes']} notes", shown)
                self.assertEqual(len(self.problems()), len(diagnostics))
                self.assertEqual(native['calls'].get('B1'), 1)
                if sections is clean:
                    self.assertEqual(status, 0)
                else:
                    self.assertIn('no UTF-8', self.driver.find_element(By.ID, 'messages').text)

    def test_save_without_the_file_system_api_downloads(self):
        # Firefox has neither picker: Save falls back to a download of the same bytes.
        script = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {
            'source': 'delete Window.prototype.showSaveFilePicker; delete Window.prototype.showOpenFilePicker;'
                      'delete window.showSaveFilePicker; delete window.showOpenFilePicker;'})
        try:
            self.load()
            self.assertFalse(self.js('return "showSaveFilePicker" in window'))
            self.type_at_end_of(1, [Keys.ENTER, '; mine'])
            folder = self.download_dir()
            self.driver.find_element(By.ID, 'save').click()
            saved = self.downloaded(folder).read_bytes()
            self.assertTrue(saved.startswith(b'[Settings]\r\n; mine\r\nmodactivatekey=F5\r\n'))
            self.assertNotIn('unsaved', self.driver.find_element(By.ID, 'fileStatus').text)
        finally:
            self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': script['identifier']})

    def test_catalogue_search_by_words_and_by_subject(self):
        self.load()
        search = self.driver.find_element(By.ID, 'search')
        search.send_keys('clock time')
        names = self.result_names()
        self.assertIn('ADVANCE_CLOCK_TIME_TO', names)
        self.assertTrue(all('CLOCK' in n and 'TIME' in n for n in names), names)
        search.clear()
        search.send_keys('[VEHICLE]')
        lines = self.default_text.split('\n')
        start = lines.index('[VEHICLE]')
        end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith('['))
        in_section = sum(1 for line in lines[start + 1:end] if line.startswith(' '))
        WebDriverWait(self.driver, 5).until(
            lambda d: d.find_element(By.ID, 'searchStatus').text.startswith(f'{in_section:,} natives match'))
        subjects = self.js('return [...document.querySelectorAll("#results .subject")].map((s) => s.textContent.trim())')
        self.assertEqual(set(subjects), {'[VEHICLE]'})
        search.clear()
        search.send_keys('no such native at all')
        WebDriverWait(self.driver, 5).until(lambda d: d.find_element(By.ID, 'searchStatus').text == 'No native matches.')

    def result_names(self, wanted=None):
        names = 'return [...document.querySelectorAll("#results button")].map((b) => b.dataset.native)'
        WebDriverWait(self.driver, 5).until(lambda d: d.execute_script(names) and (wanted is None or wanted in d.execute_script(names)))
        return self.js(names)

    def build(self, query, name, values, list_id):
        search = self.driver.find_element(By.ID, 'search')
        search.clear()
        search.send_keys(query)
        self.result_names(name)
        self.driver.find_element(By.CSS_SELECTOR, f'#results button[data-native="{name}"]').click()
        fields = self.driver.find_elements(By.CSS_SELECTOR, '#builderFields input:not([hidden]), #builderFields select')
        for field, value in zip(fields, values):
            if value is None:
                continue
            if field.tag_name == 'select':
                self.js('arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("change"))', field, value)
            else:
                field.clear()
                field.send_keys(value)
        self.js('const s = document.getElementById("builderList"); s.value = arguments[0]; s.dispatchEvent(new Event("change"))', list_id)
        preview = self.driver.find_element(By.ID, 'builderPreview').text
        before = self.checks()
        self.driver.find_element(By.ID, 'builderAdd').click()
        self.wait_checked(before)
        return preview

    def test_builder_puts_the_call_under_the_chosen_level(self):
        self.load()
        line = self.build('clock time to', 'ADVANCE_CLOCK_TIME_TO', ['6', '30', '0'], 'B3')
        self.assertEqual(line, 'ADVANCE_CLOCK_TIME_TO(6, 30, 0)')
        lines = self.text().split('\n')
        at = lines.index(line)
        self.assertEqual(lines[at - 2:at], ['[HASH_ONCE_B3]', 'CLEAR_PED_TASKS(ped)'])
        self.assertIn('runs: B level 3', self.note_text(at + 1))
        self.assertEqual(self.level_button('B3').text, '3: 2 calls')
        # A pointer parameter gets &, and the core's kinds make every field: floats, & and BOOLs.
        line = self.build('ground z for 3d', 'GET_GROUND_Z_FOR_3D_COORD', ['10.5', '-2', '100', None, 'true'], 'loop')
        self.assertEqual(line, 'GET_GROUND_Z_FOR_3D_COORD(10.5, -2, 100, &, true, false)')
        self.assertIn('runs: every frame', self.note_text(self.text().split('\n').index(line) + 1))
        self.assertEqual(self.problems(), [])

    def test_builder_writes_the_header_a_file_lacks(self):
        self.load()
        path = self.write_fixture('Corvantide.ini', self.with_catalogue(
            b'[Settings]\nmodactivatekey=F5\n\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\n\n', b'\r\n'))
        self.open_file(path)
        line = self.build('player invincible', 'SET_PLAYER_INVINCIBLE', [None, 'true'], 'A10')
        self.assertEqual(line, 'SET_PLAYER_INVINCIBLE(player, true)')
        self.assertEqual(self.text().split('\n')[4:9],
                         ['INVALIDATE_IDLE_CAM()', '', '[HASH_ONCE_A10]', line, ''])
        self.assertIn('runs: A level 10', self.note_text(8))
        self.assertEqual(self.level_button('A10').text, '10: 1 call')

    def test_a_file_larger_than_the_plugin_loads_is_refused_with_a_message(self):
        self.load()
        limit = self.js('return CorvantideCore.limits.fileBytes')
        self.assertLess(limit, 20 * 1024 * 1024)
        path = self.write_fixture('huge.ini', b'; a remark line\n' * (20 * 1024 * 1024 // 16))
        field = self.driver.find_element(By.ID, 'fileInput')
        self.js('arguments[0].hidden = false', field)
        started = time.monotonic()
        field.send_keys(str(path))
        WebDriverWait(self.driver, 10).until(lambda d: 'huge.ini is 20.0 MB' in d.find_element(By.ID, 'messages').text)
        self.assertLess(time.monotonic() - started, 5)
        self.assertIn('does not open this one', self.driver.find_element(By.ID, 'messages').text)
        self.assertEqual(self.text(), self.default_text)

    def drop(self, name, data):
        """Drops a file with these bytes onto the page, as a player drags one from a folder."""
        before = self.checks()
        self.js('''
            const data = new DataTransfer();
            const bytes = Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0));
            data.items.add(new File([bytes], arguments[0]));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));''',
                name, base64.b64encode(data).decode())
        return before

    def test_a_dropped_file_is_opened_and_mixed_line_ends_are_said(self):
        self.load()
        sections = b'[Settings]\r\nmodactivatekey=F5\r\n\r\n[HASH_LOOP]\nINVALIDATE_IDLE_CAM()\r\n\r\n'
        original = sections + self.catalogue.replace(b'\n', b'\r\n')
        before = self.drop('dropped.ini', original)
        self.wait_checked(before)
        self.assertIn('dropped.ini', self.driver.find_element(By.ID, 'fileStatus').text)
        self.assertEqual(self.text(), original.decode().replace('\r\n', '\n'))
        self.assertIn('ends ', self.driver.find_element(By.ID, 'messages').text)
        self.assertIn('and 1 with LF', self.driver.find_element(By.ID, 'messages').text)
        # Saved with the line end most of its lines have, as the message says.
        self.assertEqual(self.save_by_download().read_bytes(), original.replace(b'[HASH_LOOP]\n', b'[HASH_LOOP]\r\n'))

    def test_markup_in_the_file_is_shown_as_text_and_never_run(self):
        self.load()
        sections = (b'[Settings]\nmodactivatekey=F5\n\n[HASH_LOOP]\n<script>window.ran = 1</script>\n'
                    b'<img src=x onerror="window.ran = 2">(ped)\nSET_RADIO_TO_STATION_NAME(<b onmouseover="window.ran = 3">x</b>)\n'
                    b'[<img src=x onerror="window.ran = 4">]\nCLEAR_PED_TASKS(ped)\n\n')
        path = self.write_fixture('<img src=x onerror=window.ran=5>.ini', self.with_catalogue(sections))
        self.open_file(path)
        self.assertIsNone(self.js('return window.ran'))
        for line in range(5, 10):
            self.note(line)
        for box in ('noteRows', 'problems', 'fileStatus', 'lineDetails', 'summary'):
            with self.subTest(box):
                self.assertEqual(self.js(f'return document.querySelectorAll("#{box} img, #{box} script, #{box} b").length'), 0)
        self.assertIn('<img src=x onerror=window.ran=5>.ini', self.driver.find_element(By.ID, 'fileStatus').text)
        self.assertTrue(any('<script>' in p or '<img' in p or '<b ' in p for p in self.problems()), self.problems())
        self.assertIn('<script>window.ran = 1</script>', self.text())
        self.assertIsNone(self.js('return window.ran'))

    def thread_ms(self, script, *args):
        """Runs a script in the page: (its wall time in the page, the page's main thread CPU time), ms."""
        def thread_time():
            metrics = self.driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
            return next(m['value'] for m in metrics if m['name'] == 'ThreadTime')
        before = thread_time()
        wall = self.js('const t0 = performance.now(); ' + script + '; return performance.now() - t0', *args)
        return wall, (thread_time() - before) * 1000

    def test_check_of_the_default_file_and_200_player_lines_within_100_ms(self):
        # Each run is a task of its own, as a check after a pause in typing is. The budget holds
        # the check's main-thread CPU time: this machine is shared with other builds, and the
        # wall time (reported beside it) also counts the time the browser waits for a core. The
        # page's whole check (the bytes made, checked and its findings shown) is reported too,
        # and so is its first check as it opens, while the module may still be being optimized.
        self.load()
        self.driver.execute_cdp_cmd('Performance.enable', {})
        first = self.js('return CorvantidePage.lastCheckMs()')
        text = self.js(PLAYER_FILE_SCRIPT)
        self.js('window.playerBytes = new TextEncoder().encode(arguments[0].replace(/\\n/g, "\\r\\n"))', text)
        self.assertGreater(self.js('return CorvantideCore.check(playerBytes).findings.length'), 0)
        core = [self.thread_ms('CorvantideCore.check(playerBytes)') for _ in range(15)]
        # The page's whole check: the bytes made, checked, the findings shown.
        self.js('document.getElementById("text").value = arguments[0]; CorvantidePage.checkNow()', text)
        page = [self.thread_ms('CorvantidePage.checkNow()') for _ in range(15)]

        def spread(times):
            times = sorted(times)
            return f'median {statistics.median(times):.1f} (min {times[0]:.1f}, max {times[-1]:.1f})'
        print(f'\n  default file + 200 lines ({text.count(chr(10)) + 1} lines), 15 runs each, ms; '
              f'the check alone: CPU {spread([c for _, c in core])}, wall {spread([w for w, _ in core])}; '
              f'the page\'s check (bytes made, checked, findings shown): CPU {spread([c for _, c in page])}, '
              f'wall {spread([w for w, _ in page])}; the first check as the page opened (default file): wall {first:.1f}; '
              f'load average {os.getloadavg()[0]:.1f}')
        self.assertLessEqual(statistics.median([c for _, c in core]), 100)

    def test_typing_in_a_7000_line_file_never_waits_for_a_check(self):
        self.load()
        text = self.js(PLAYER_FILE_SCRIPT)
        self.assertGreaterEqual(text.count('\n') + 1, 7000)
        self.js('document.getElementById("text").value = arguments[0]; CorvantidePage.checkNow()', text)
        self.js('CorvantidePage.goToLine(6)')
        # Each keystroke's own handler, timed in the page while the check waits for a pause.
        timing = json.loads(self.js(r"""
            const area = document.getElementById('text');
            const checks = CorvantidePage.checks();
            const times = [];
            for (let i = 0; i < 30; i++) {
              area.setRangeText('x', area.selectionStart, area.selectionStart, 'end');
              const t0 = performance.now();
              area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: 'x' }));
              times.push(performance.now() - t0);
            }
            return JSON.stringify({ times, checksDuring: CorvantidePage.checks() - checks });"""))
        self.assertEqual(timing['checksDuring'], 0)
        times = sorted(timing['times'])
        print(f'\n  keystroke handler in a {text.count(chr(10)) + 1}-line file, 30 keystrokes, ms: '
              f'median {statistics.median(times):.3f}, max {times[-1]:.3f}')
        # The median, not the longest: on a machine shared with builds one keystroke in thirty may
        # wait for a core; a check in the handler would cost every keystroke tens of milliseconds.
        self.assertLess(statistics.median(times), 16)
        # Real typing: one check after the burst, none per key.
        before = self.checks()
        self.driver.find_element(By.ID, 'text').send_keys('CLEAR_PED_TASKS(ped)')
        self.wait_checked(before)
        time.sleep(0.6)
        self.assertEqual(self.checks(), before + 1)

    def test_unsaved_text_survives_a_reload_and_leaving_asks_first(self):
        self.load()
        leave = 'const e = new Event("beforeunload", { cancelable: true }); window.dispatchEvent(e); return e.defaultPrevented'
        self.assertFalse(self.js(leave))
        self.type_at_end_of(1, [Keys.ENTER, '; my own remark'])
        typed = self.text()
        self.assertTrue(self.js(leave))
        self.driver.refresh()
        self.wait_ready()
        self.assertEqual(self.text(), self.default_text)
        # Typing before choosing keeps the draft on offer: it is not overwritten by the new text.
        self.type_at_end_of(2, [Keys.ENTER, '; typed before choosing'])
        time.sleep(1.5)
        self.driver.refresh()
        self.wait_ready()
        before = self.checks()
        self.driver.find_element(By.ID, 'restoreDraft').click()
        self.wait_checked(before)
        self.assertEqual(self.text(), typed)
        self.assertIn('unsaved', self.driver.find_element(By.ID, 'fileStatus').text)
        # A save ends the draft: the next visit starts clean, without the offer.
        self.save_by_download()
        self.driver.refresh()
        self.wait_ready()
        self.assertEqual(self.driver.find_elements(By.ID, 'restoreDraft'), [])


# The default file with 200 lines of a player's own in its call sections, one in ten with a
# typical mistake (a misspelled name, a missing argument), as editor text with LF line ends.
PLAYER_FILE_SCRIPT = r"""
  const lines = CorvantideCore.defaultFile().replace(/\r\n/g, '\n').split('\n');
  const mine = [];
  for (let i = 0; i < 200; i++) {
    if (i % 10 === 3) mine.push('ADVANCE_CLOCK_TIME_T0(' + (i % 24) + ', 0, 0)');
    else if (i % 10 === 7) mine.push('SET_ENTITY_HEALTH(ped, ' + i + ')');
    else mine.push('ADVANCE_CLOCK_TIME_TO(' + (i % 24) + ', ' + (i % 60) + ', 0)');
  }
  const at = lines.indexOf('[HASH_ONCE_B4]') + 1;
  lines.splice(at, 0, ...mine);
  return lines.join('\n');
"""

if __name__ == '__main__':
    unittest.main()
