'use strict';
// Writes the results of a full run: the tables into docs/benchmarks.md (between the markers
// "<!-- results:begin -->" and "<!-- results:end -->", the prose around them is kept), a bar
// chart of the ratios as docs/bench/ratios.svg (drawn here, no charting package), and the raw
// figures as docs/bench/results.json.

const fs = require('node:fs');
const path = require('node:path');

const PEERS = ['rrule', 'rrule-temporal', 'ical.js'];
const COLORS = { bound: '#7f7f7f', rrule: '#d62728', 'rrule-temporal': '#1f77b4',
  'ical.js': '#2ca02c' };

function num(x) {
  return x >= 100 ? x.toFixed(0) : x >= 10 ? x.toFixed(1) : x >= 1 ? x.toFixed(2) : x.toFixed(3);
}

function fmtRatio(r) {
  if (!r) return '';
  if (r.none) return r.none;
  return r.runs > 1 ? `${num(r.median)} [${num(r.min)}–${num(r.max)}]` : num(r.median);
}

function fmtTime(s) {
  if (s === undefined || s === null) return '';
  if (s >= 1) return `${s.toFixed(2)} s`;
  if (s >= 1e-3) return `${(s * 1e3).toFixed(2)} ms`;
  if (s >= 1e-6) return `${(s * 1e6).toFixed(2)} µs`;
  return `${(s * 1e9).toFixed(1)} ns`;
}

function cell(row, lib, notes) {
  const a = row.agreement[lib];
  const r = row.ratios[lib];
  if (!r) return '—';
  let text = fmtRatio(r);
  if (a && a.kind === 'differs') {
    notes.push(`${row.id}, ${lib}: ${a.text}`);
    text += ` ≠<sup>${notes.length}</sup>`;
  }
  return text;
}

function tables(data) {
  const { summary, machine: m } = data;
  const notes = [];
  const out = [];
  out.push(`Measured ${m.date} on ${m.cpu} (${m.cores} cores, ${m.memory}, ${m.os}), Node ` +
    `${m.node}; vorelane ${m.vorelane} at ${m.commit}${m.engine ? ` (lib/ as of ${m.engine})` : ''}; rrule ${m.versions.rrule}, ` +
    `rrule-temporal ${m.versions['rrule-temporal']}, ical.js ${m.versions['ical.js']}. ` +
    `${data.runs} interleaved runs${data.cpu !== null ? `, every process pinned to core ${data.cpu}` : ''}; ` +
    `${Math.round(data.seconds)} s in all. Reproduce: \`${data.command}\`.`);
  out.push('');
  out.push('Ratios are medians over the runs, [lowest–highest] after them. **vs bound**: ' +
    'vorelane\'s time over the native lower bound (a C++ loop writing the same tuples into a ' +
    'fresh buffer from their wall times and offsets known in advance, `bench/native/tuple_bound`). ' +
    '**Peers**: the peer\'s time over vorelane\'s, measured in the ' +
    'same run (above 1: vorelane is faster). ≠ marks results that differ from vorelane\'s (see ' +
    'the notes); — not run. Times per unit are on this shared machine and only indicative.');
  out.push('');

  const main = summary.filter((r) => ['expansion', 'between', 'reading'].includes(r.group));
  out.push('| Workload | N | vorelane per unit | vs bound | rrule | rrule-temporal | ical.js |');
  out.push('|---|--:|--:|--:|--:|--:|--:|');
  for (const row of main) {
    const per = row.seconds !== undefined ? `${fmtTime(row.seconds / row.n)} /${row.unit}`
      : row.failed;
    out.push(`| ${row.title} | ${row.n} | ${per} | ${cell(row, 'bound', notes)} | ` +
      `${PEERS.map((p) => cell(row, p, notes)).join(' | ')} |`);
  }

  const far = summary.filter((r) => r.group === 'far');
  if (far.length) {
    out.push('');
    out.push('Far from the start (vorelane only; the peers iterate from DTSTART):');
    out.push('');
    out.push('| Workload | vorelane per call | vs bound |');
    out.push('|---|--:|--:|');
    for (const row of far) {
      const t = row.seconds !== undefined
        ? `${fmtTime(row.seconds)}${row.secondsRange && row.secondsRange[0] !== row.secondsRange[1]
          ? ` [${fmtTime(row.secondsRange[0])}–${fmtTime(row.secondsRange[1])}]` : ''}`
        : row.failed;
      out.push(`| ${row.title}${row.heavy ? ' (one run)' : ''} | ${t} | ${cell(row, 'bound', notes)} |`);
    }
  }

  const scaling = summary.filter((r) => r.group === 'scaling' || r.id === 'daily-berlin')
    .sort((a, b) => a.n - b.n);
  if (scaling.length > 1) {
    out.push('');
    out.push('Flatness, `all()` of DAILY 09:00 Europe/Berlin:');
    out.push('');
    out.push('| Occurrences | vorelane per occurrence | vs bound |');
    out.push('|--:|--:|--:|');
    for (const row of scaling) {
      out.push(`| ${row.n} | ${row.seconds !== undefined ? fmtTime(row.seconds / row.n) : row.failed} | ` +
        `${cell(row, 'bound', notes)} |`);
    }
  }

  const calls = summary.filter((r) => r.group === 'calls');
  if (calls.length) {
    out.push('');
    out.push('Single calls (ratios: the other\'s time over vorelane\'s; **plain JS** is a JavaScript ' +
      'class doing the same with no addon):');
    out.push('');
    out.push('| Call | vorelane per call | plain JS | rrule | ical.js |');
    out.push('|---|--:|--:|--:|--:|');
    for (const row of calls) {
      out.push(`| ${row.title} | ${row.seconds !== undefined ? fmtTime(row.seconds / row.n) : row.failed} | ` +
        `${cell(row, 'js', notes)} | ${cell(row, 'rrule', notes)} | ${cell(row, 'ical.js', notes)} |`);
    }
  }

  if (notes.length) {
    out.push('');
    out.push('Where results differ (the peer\'s value first, then vorelane\'s):');
    out.push('');
    notes.forEach((n, i) => out.push(`${i + 1}. ${n}`));
  }
  out.push('');
  out.push('![Time of each library relative to vorelane, log scale](bench/ratios.svg)');
  return out.join('\n');
}

function escapeXml(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Horizontal bars on a log scale: each library's time relative to vorelane's (the line at 1),
// the bound to the left of it, the peers to the right. Paler bars: results that differ.
function svg(data) {
  const rows = data.summary.filter((r) => ['expansion', 'between', 'reading'].includes(r.group));
  const libs = ['bound', ...PEERS];
  const values = [];
  for (const row of rows) {
    for (const lib of libs) {
      const r = row.ratios[lib];
      if (r && !r.none) values.push(lib === 'bound' ? 1 / r.median : r.median);
    }
  }
  if (!values.length) values.push(1);
  const lo = 10 ** Math.floor(Math.log10(Math.min(1, ...values)));
  const hi = 10 ** Math.ceil(Math.log10(Math.max(1, ...values)));
  const labelW = 370;
  const plotW = 560;
  const barH = 11;
  const rowH = libs.length * barH + 14;
  const top = 58;
  const width = labelW + plotW + 70;
  const height = top + rows.length * rowH + 36;
  const x = (v) => labelW + ((Math.log10(v) - Math.log10(lo)) / (Math.log10(hi) - Math.log10(lo))) * plotW;
  const s = [];
  s.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" ` +
    `viewBox="0 0 ${width} ${height}" font-family="sans-serif" font-size="10.5">`);
  s.push(`<rect width="${width}" height="${height}" fill="white"/>`);
  s.push(`<text x="10" y="18" font-size="13" font-weight="bold">Time relative to vorelane ` +
    `(log scale; 1 = vorelane, left = faster, right = slower)</text>`);
  libs.forEach((lib, i) => {
    const lx = 10 + i * 170;
    s.push(`<rect x="${lx}" y="28" width="12" height="10" fill="${COLORS[lib]}"/>`);
    s.push(`<text x="${lx + 16}" y="37">${lib === 'bound' ? 'native lower bound' : lib}</text>`);
  });
  s.push(`<text x="${10 + libs.length * 170}" y="37" fill="#555">pale: results differ</text>`);
  for (let d = lo; d <= hi * 1.0001; d *= 10) {
    const gx = x(d).toFixed(1);
    s.push(`<line x1="${gx}" y1="${top - 6}" x2="${gx}" y2="${top + rows.length * rowH}" ` +
      `stroke="${Math.abs(d - 1) < 1e-9 ? '#000' : '#ddd'}" stroke-width="${Math.abs(d - 1) < 1e-9 ? 1.5 : 1}"/>`);
    const k = Math.round(Math.log10(d));
    const label = k === 0 ? '1×' : Math.abs(k) <= 3 ? (k > 0 ? `${d}×` : `1/${10 ** -k}`)
      : `1e${k}${k > 0 ? '×' : ''}`;
    s.push(`<text x="${gx}" y="${top + rows.length * rowH + 14}" text-anchor="middle">${label}</text>`);
  }
  rows.forEach((row, ri) => {
    const y0 = top + ri * rowH;
    s.push(`<text x="${labelW - 8}" y="${y0 + rowH / 2 + 2}" text-anchor="end">` +
      `${escapeXml(row.title.length > 56 ? `${row.title.slice(0, 55)}…` : row.title)}</text>`);
    libs.forEach((lib, li) => {
      const r = row.ratios[lib];
      const y = y0 + 6 + li * barH;
      if (!r || r.none) return;
      const v = lib === 'bound' ? 1 / r.median : r.median;
      const a = Math.min(x(1), x(v));
      const b = Math.max(x(1), x(v));
      const differs = row.agreement[lib] && row.agreement[lib].kind === 'differs';
      s.push(`<rect x="${a.toFixed(1)}" y="${y}" width="${Math.max(1, b - a).toFixed(1)}" ` +
        `height="${barH - 2}" fill="${COLORS[lib]}"${differs ? ' fill-opacity="0.35"' : ''}/>`);
      const text = `${lib === 'bound' ? `1/${num(r.median)}` : `${num(r.median)}×`}${differs ? ' ≠' : ''}`;
      const tx = v >= 1 ? b + 3 : a - 3;
      s.push(`<text x="${tx.toFixed(1)}" y="${y + barH - 3}" font-size="9" ` +
        `text-anchor="${v >= 1 ? 'start' : 'end'}">${text}</text>`);
    });
  });
  s.push('</svg>');
  return `${s.join('\n')}\n`;
}

function writeReport(root, data) {
  const docs = path.join(root, 'docs');
  const dir = path.join(docs, 'bench');
  fs.mkdirSync(dir, { recursive: true });
  const md = path.join(docs, 'benchmarks.md');
  const begin = '<!-- results:begin -->';
  const end = '<!-- results:end -->';
  const body = `${begin}\n${tables(data)}\n${end}`;
  let text = fs.existsSync(md) ? fs.readFileSync(md, 'utf8') : `# Benchmarks\n\n${begin}\n${end}\n`;
  if (!text.includes(begin) || !text.includes(end)) text += `\n${begin}\n${end}\n`;
  text = text.slice(0, text.indexOf(begin)) + body + text.slice(text.indexOf(end) + end.length);
  fs.writeFileSync(md, text);
  const chart = path.join(dir, 'ratios.svg');
  fs.writeFileSync(chart, svg(data));
  const json = path.join(dir, 'results.json');
  fs.writeFileSync(json, `${JSON.stringify(data, null, 1)}\n`);
  return [md, chart, json];
}

module.exports = { writeReport, tables, svg, fmtRatio, fmtTime };
