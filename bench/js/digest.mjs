// What the runner compares between libraries: the number of results, the first and last, and
// a hash of them all (FNV-1a over their text), so agreement is checked on every result.
export function digest(keys) {
  let h = 0x811c9dc5;
  for (const k of keys) {
    const text = typeof k === 'number' ? String(Math.round(k)) : String(k);
    for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
    h = Math.imul(h ^ 0x2c, 0x01000193); // separator
  }
  return {
    count: keys.length,
    first: keys.length ? keys[0] : null,
    last: keys.length ? keys[keys.length - 1] : null,
    hash: (h >>> 0).toString(16).padStart(8, '0'),
  };
}

// An RRULE value in a form that does not depend on the printer: parts sorted by name, list
// values sorted, '+' signs and the default INTERVAL=1 and WKST=MO dropped.
export function normalizeRule(text) {
  const body = String(text).replace(/^RRULE:/i, '');
  const parts = [];
  for (const part of body.split(';')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = part.slice(0, eq).toUpperCase();
    const values = part.slice(eq + 1).toUpperCase().split(',').map((v) => v.replace(/^\+/, ''));
    if ((name === 'INTERVAL' && values[0] === '1') || (name === 'WKST' && values[0] === 'MO')) {
      continue;
    }
    parts.push(`${name}=${values.sort().join(',')}`);
  }
  return parts.sort().join(';');
}
