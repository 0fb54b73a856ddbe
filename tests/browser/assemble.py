"""Inlines a bridge, page.js and page.css into page/ui/index.html (the stand-in bridge's page)."""
import sys
from pathlib import Path

root = Path(__file__).resolve().parents[2]
bridge, out = Path(sys.argv[1]), Path(sys.argv[2])
ui = root / 'page' / 'ui'
html = (ui / 'index.html').read_text()
html = html.replace('<!-- corvantide:style -->', '<style>\n' + (ui / 'page.css').read_text() + '</style>')
html = html.replace('<!-- corvantide:scripts -->', '<script>\n' + bridge.read_text() + '</script>\n<script>\n' + (ui / 'page.js').read_text() + '</script>')
out.write_text(html)
