// Node has no local storage: a map with the browser's interface, which a test can also fill with
// raw text, read raw, or make refuse writes as a full storage does.
if (typeof globalThis.localStorage === 'undefined') {
  const items = new Map();
  let full = false;
  globalThis.localStorage = {
    getItem(k) { return items.has(k) ? items.get(k) : null; },
    setItem(k, v) {
      if (full) throw new Error('QuotaExceededError');
      items.set(k, String(v));
    },
    removeItem(k) { items.delete(k); },
    key(i) { return Array.from(items.keys())[i] ?? null; },
    get length() { return items.size; },
  };
  globalThis.vollaryTestStorage = { items, setFull(f) { full = f; } };
}
