// The report page: pan and zoom of the picture, the category switches, and the change
// list with its filters, its search and the stepping from one change to the next.
(function () {
  'use strict';
  const list = JSON.parse(document.getElementById('kstv-list').textContent);
  const frame = JSON.parse(document.getElementById('kstv-frame').textContent);
  const svg = document.getElementById('picture');
  const entities = Array.isArray(list.entities) ? list.entities : [];

  function escapeHtml(value) {
    return String(value === null || value === undefined ? '' : value)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // --- the view -----------------------------------------------------------------
  let view = { x: 0, y: 0, w: frame.width, h: frame.height };
  function setView(v) {
    view = v;
    svg.setAttribute('viewBox', [v.x, v.y, v.w, v.h].map(n => +n.toFixed(3)).join(' '));
  }
  // A point of the window in picture units.
  function toPicture(clientX, clientY) {
    const m = svg.getScreenCTM();
    const p = svg.createSVGPoint();
    p.x = clientX;
    p.y = clientY;
    return p.matrixTransform(m.inverse());
  }
  let drag = null;
  svg.addEventListener('pointerdown', e => {
    const m = svg.getScreenCTM();
    drag = { x: e.clientX, y: e.clientY, view: view, scale: m && m.a ? m.a : 1 };
    svg.setPointerCapture(e.pointerId);
  });
  svg.addEventListener('pointermove', e => {
    if (!drag) return;
    const v = drag.view;
    setView({ x: v.x - (e.clientX - drag.x) / drag.scale, y: v.y - (e.clientY - drag.y) / drag.scale,
              w: v.w, h: v.h });
  });
  const endDrag = () => { drag = null; };
  svg.addEventListener('pointerup', endDrag);
  svg.addEventListener('pointercancel', endDrag);
  svg.addEventListener('wheel', e => {
    e.preventDefault();
    const at = toPicture(e.clientX, e.clientY);
    const factor = Math.exp(Math.max(-1, Math.min(1, e.deltaY * 0.002)));
    setView({ x: at.x - (at.x - view.x) * factor, y: at.y - (at.y - view.y) * factor,
              w: view.w * factor, h: view.h * factor });
  }, { passive: false });
  document.getElementById('fit').addEventListener('click', () => {
    setView({ x: 0, y: 0, w: frame.width, h: frame.height });
  });

  // --- the categories -----------------------------------------------------------
  document.querySelectorAll('input[data-group]').forEach(box => {
    box.addEventListener('change', () => {
      const group = document.getElementById(box.dataset.group);
      if (group) group.style.display = box.checked ? '' : 'none';
    });
  });

  // --- the change list ----------------------------------------------------------
  // An entity's box in picture units: both drawings' extents together.
  function pictureBox(entity) {
    const ext = entity.extents || {};
    let box = null;
    for (const side of [ext.old, ext.new]) {
      if (!Array.isArray(side) || side.length !== 4) continue;
      const b = { x0: (side[0] - frame.x0) * frame.scale, y0: (frame.y1 - side[3]) * frame.scale,
                  x1: (side[2] - frame.x0) * frame.scale, y1: (frame.y1 - side[1]) * frame.scale };
      box = box ? { x0: Math.min(box.x0, b.x0), y0: Math.min(box.y0, b.y0),
                    x1: Math.max(box.x1, b.x1), y1: Math.max(box.y1, b.y1) } : b;
    }
    return box;
  }
  function changeText(change) {
    const sub = change.sub !== null && change.sub !== undefined && change.sub !== ''
      ? ' (' + escapeHtml(change.sub) + ')' : '';
    const property = change.property ? change.property : 'group ' + change.group;
    return '<div class="change">' + escapeHtml(property) + sub + ': <span class="old">' +
      escapeHtml(change.old) + '</span> &rarr; <span class="new">' + escapeHtml(change.new) +
      '</span></div>';
  }
  const rows = entities.map((entity, index) => {
    const changes = Array.isArray(entity.changes) ? entity.changes : [];
    const html = '<tr data-index="' + index + '" data-number="' + escapeHtml(entity.number) + '">' +
      '<td class="number">' + escapeHtml(entity.number) + '</td>' +
      '<td class="category-' + escapeHtml(entity.category) + '">' + escapeHtml(entity.category) + '</td>' +
      '<td>' + escapeHtml(entity.class) + '</td><td>' + escapeHtml(entity.layer) + '</td>' +
      '<td class="handle">' + escapeHtml(entity.old_handle) + '</td>' +
      '<td class="handle">' + escapeHtml(entity.new_handle) + '</td>' +
      '<td>' + changes.map(changeText).join('') + '</td></tr>';
    const words = [entity.class, entity.layer, entity.old_handle, entity.new_handle];
    for (const c of changes) words.push(c.property, c.old, c.new, c.sub);
    return { html: html, search: words.filter(w => w !== null && w !== undefined)
                                        .join('\n').toLowerCase() };
  });

  const tbody = document.querySelector('#change-list tbody');
  const filters = {
    category: document.getElementById('filter-category'),
    class: document.getElementById('filter-class'),
    layer: document.getElementById('filter-layer'),
  };
  const search = document.getElementById('search');
  for (const key of ['class', 'layer']) {
    const values = [...new Set(entities.map(e => e[key]).filter(v => v !== null && v !== undefined))];
    values.sort();
    filters[key].insertAdjacentHTML('beforeend', values.map(v =>
      '<option value="' + escapeHtml(v) + '">' + escapeHtml(v) + '</option>').join(''));
  }

  let shown = [];     // indexes into entities, in list order
  let current = -1;   // position in shown
  function applyFilters() {
    const wanted = search.value.trim().toLowerCase();
    shown = [];
    entities.forEach((entity, index) => {
      if (filters.category.value && entity.category !== filters.category.value) return;
      if (filters.class.value && entity.class !== filters.class.value) return;
      if (filters.layer.value && entity.layer !== filters.layer.value) return;
      if (wanted && !rows[index].search.includes(wanted)) return;
      shown.push(index);
    });
    tbody.innerHTML = shown.map(i => rows[i].html).join('');
    current = -1;
    document.getElementById('shown-count').textContent =
      shown.length + ' of ' + entities.length + ' changes';
  }
  for (const control of Object.values(filters)) control.addEventListener('change', applyFilters);
  search.addEventListener('input', applyFilters);

  function highlight(entity) {
    const layer = document.getElementById('highlight');
    layer.innerHTML = '';
    const ext = entity.extents || {};
    for (const side of [ext.old, ext.new]) {
      if (!Array.isArray(side) || side.length !== 4) continue;
      const rect = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
      rect.setAttribute('class', 'highlight');
      rect.setAttribute('x', (side[0] - frame.x0) * frame.scale);
      rect.setAttribute('y', (frame.y1 - side[3]) * frame.scale);
      rect.setAttribute('width', Math.max(0, (side[2] - side[0]) * frame.scale));
      rect.setAttribute('height', Math.max(0, (side[3] - side[1]) * frame.scale));
      layer.appendChild(rect);
    }
  }
  // Shows the change at `position` of the list as filtered: selected, zoomed to, marked.
  function select(position) {
    if (position < 0 || position >= shown.length) return;
    const previous = tbody.querySelector('tr.selected');
    if (previous) previous.classList.remove('selected');
    current = position;
    const row = tbody.children[position];
    row.classList.add('selected');
    row.scrollIntoView({ block: 'nearest' });
    const entity = entities[shown[position]];
    document.getElementById('position').textContent =
      'Change ' + entity.number + ' (' + (position + 1) + ' of ' + shown.length + ')';
    highlight(entity);
    const box = pictureBox(entity);
    if (!box) return;
    // The entity with room round it, never closer than a twentieth of the drawing.
    const least = Math.max(frame.width, frame.height) / 20;
    const w = Math.max((box.x1 - box.x0) * 3, least), h = Math.max((box.y1 - box.y0) * 3, least);
    setView({ x: (box.x0 + box.x1 - w) / 2, y: (box.y0 + box.y1 - h) / 2, w: w, h: h });
  }
  tbody.addEventListener('click', e => {
    const row = e.target.closest('tr');
    if (row) select([...tbody.children].indexOf(row));
  });
  const step = by => select(current < 0 ? (by > 0 ? 0 : shown.length - 1) : current + by);
  document.getElementById('next').addEventListener('click', () => step(1));
  document.getElementById('previous').addEventListener('click', () => step(-1));
  document.addEventListener('keydown', e => {
    if (e.target.closest('input, select, textarea')) return;
    if (e.key === 'n' || e.key === 'ArrowDown') { step(1); e.preventDefault(); }
    if (e.key === 'p' || e.key === 'ArrowUp') { step(-1); e.preventDefault(); }
  });
  applyFilters();

  // --- counts, tables and variables -----------------------------------------------
  // Rows of objects as a table whose columns are their keys in the order first met.
  function objectTable(items) {
    const columns = [];
    for (const item of items)
      for (const key of Object.keys(item)) if (!columns.includes(key)) columns.push(key);
    const cell = v => escapeHtml(v !== null && typeof v === 'object' ? JSON.stringify(v) : v);
    return '<table><thead><tr>' + columns.map(c => '<th>' + escapeHtml(c) + '</th>').join('') +
      '</tr></thead><tbody>' + items.map(item => '<tr>' + columns.map(c =>
        '<td>' + cell(item[c]) + '</td>').join('') + '</tr>').join('') + '</tbody></table>';
  }
  function fill(id, items, none) {
    const place = document.getElementById(id);
    if (!place) return;
    place.innerHTML = items.length ? objectTable(items) : '<p class="note">' + none + '</p>';
  }
  // The counts: the plain numbers in one row, each list of rows as a table of its own.
  const counts = list.counts && typeof list.counts === 'object' ? list.counts : {};
  const countTitles = { classes: 'Entities by class', tables: 'Tables and variables' };
  const totals = {};
  let countParts = '';
  for (const key of Object.keys(counts)) {
    const value = counts[key];
    if (Array.isArray(value)) {
      countParts += '<h3>' + escapeHtml(countTitles[key] || key) + '</h3>' + objectTable(value);
    } else if (value !== null && typeof value === 'object') {
      countParts += '<h3>' + escapeHtml(countTitles[key] || key) + '</h3>' + objectTable([value]);
    } else {
      totals[key] = value;
    }
  }
  document.getElementById('counts').innerHTML =
    (Object.keys(totals).length ? objectTable([totals]) : '') + countParts;
  fill('tables', Array.isArray(list.tables) ? list.tables : [], 'No symbol-table entry differs.');
  fill('variables', Array.isArray(list.variables) ? list.variables : [],
       'No header variable differs.');
})();
