// The report page: pan and zoom of the picture, the category switches, and the change
// list with its filters, its search and the stepping from one change to the next.
(function () {
  'use strict';
  const list = JSON.parse(document.getElementById('kstv-list').textContent);
  const picture = JSON.parse(document.getElementById('kstv-picture').textContent);
  const frame = picture.frame;
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d');
  const entities = Array.isArray(list.entities) ? list.entities : [];

  function escapeHtml(value) {
    return String(value === null || value === undefined ? '' : value)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // --- the picture ----------------------------------------------------------------
  // Each category's lines and fills become one path, made once; painting is then a few
  // calls however big the drawing.
  // A closed run ends with a line back to its start: closePath on a long Path2D costs
  // the browser time that grows with the path, and a fill closes each run by itself.
  function runsPath(points, runs) {
    const path = new Path2D();
    let at = 0, x = 0, y = 0;
    for (const run of runs) {
      const n = Math.abs(run);
      x += points[at];
      y += points[at + 1];
      const x0 = x, y0 = y;
      path.moveTo(x, y);
      // A point: a dash of a unit, which the round cap makes a dot.
      if (n === 1) path.lineTo(x + 1, y);
      for (let k = 1; k < n; k++) {
        x += points[at + 2 * k];
        y += points[at + 2 * k + 1];
        path.lineTo(x, y);
      }
      if (run < 0) path.lineTo(x0, y0);
      at += 2 * n;
    }
    return path;
  }
  for (const category of picture.categories) {
    category.linePath = runsPath(category.lines, category.runs);
    category.fillPath = runsPath(category.fills, category.fillRuns);
  }
  const hidden = new Set();
  let view = { x: 0, y: 0, w: frame.width, h: frame.height };
  let marks = [];  // boxes of the selected entity, in picture units

  // Picture units to canvas pixels: the view shown whole and centred.
  function transform() {
    const s = Math.min(canvas.width / view.w, canvas.height / view.h);
    return { s: s, ox: (canvas.width - view.w * s) / 2 - view.x * s,
             oy: (canvas.height - view.h * s) / 2 - view.y * s };
  }
  function toPicture(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const t = transform();
    const ratio = canvas.width / Math.max(1, r.width);
    return { x: ((clientX - r.left) * ratio - t.ox) / t.s, y: ((clientY - r.top) * ratio - t.oy) / t.s };
  }
  function paintTexts(category, t) {
    const left = -t.ox / t.s, top = -t.oy / t.s;
    const right = (canvas.width - t.ox) / t.s, bottom = (canvas.height - t.oy) / t.s;
    context.font = '100px sans-serif';
    for (const text of category.texts) {
      const [a, b, c, d, e, f, advance, words] = text;
      const height = Math.hypot(c, d);
      // Too small to read is left out, and so is what lies outside the view.
      if (height * t.s < 4) continue;
      const reach = height + advance * Math.hypot(a, b);
      if (e + reach < left || e - reach > right || f + reach < top || f - reach > bottom) continue;
      context.save();
      // A 100 pixel font has a cap height of about 72 pixels: one text unit.
      context.transform(a / 72, b / 72, c / 72, d / 72, e, f);
      if (advance > 0) context.fillText(words, 0, 0, advance * 72);
      else context.fillText(words, 0, 0);
      context.restore();
    }
  }
  function paintClouds(t) {
    for (const cloud of picture.clouds) {
      context.strokeStyle = cloud.color;
      context.fillStyle = cloud.color;
      context.lineWidth = 2 / t.s;
      context.beginPath();
      const arcs = cloud.arcs;
      for (let i = 0; i + 4 < arcs.length; i += 5)
        context.arc(arcs[i], arcs[i + 1], arcs[i + 2], arcs[i + 3], arcs[i + 4], true);
      context.stroke();
      const [x, y, h] = cloud.label;
      context.save();
      context.translate(x, y);
      context.scale(h / 72, h / 72);
      context.font = 'bold 100px sans-serif';
      context.fillText(String(cloud.number), 0, 0);
      context.restore();
    }
  }
  function paint() {
    const t = transform();
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.setTransform(t.s, 0, 0, t.s, t.ox, t.oy);
    context.lineCap = 'round';
    context.lineJoin = 'round';
    for (const category of picture.categories) {
      if (hidden.has(category.code)) continue;
      context.strokeStyle = category.color;
      context.fillStyle = category.color;
      context.globalAlpha = 0.45;
      context.fill(category.fillPath, 'evenodd');
      context.globalAlpha = 1;
      context.lineWidth = 1 / t.s;
      context.stroke(category.linePath);
      paintTexts(category, t);
    }
    if (!hidden.has('clouds')) paintClouds(t);
    context.strokeStyle = '#00e5ff';
    context.lineWidth = 3 / t.s;
    context.setLineDash([6 / t.s, 3 / t.s]);
    // A few pixels round the entity, so that a line's box still shows as a box.
    const pad = 4 / t.s;
    for (const m of marks)
      context.strokeRect(m.x0 - pad, m.y0 - pad, m.x1 - m.x0 + 2 * pad, m.y1 - m.y0 + 2 * pad);
    context.setLineDash([]);
  }
  let painting = false;
  function repaint() {
    if (painting) return;
    painting = true;
    requestAnimationFrame(() => { painting = false; paint(); });
  }
  function setView(v) {
    view = v;
    canvas.dataset.view = [v.x, v.y, v.w, v.h].map(n => +n.toFixed(3)).join(' ');
    repaint();
  }
  function fitCanvas() {
    const r = canvas.parentElement.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(r.width * ratio));
    canvas.height = Math.max(1, Math.round(r.height * ratio));
    paint();
  }
  new ResizeObserver(fitCanvas).observe(canvas.parentElement);

  let drag = null;
  canvas.addEventListener('pointerdown', e => {
    drag = { from: toPicture(e.clientX, e.clientY), view: view };
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener('pointermove', e => {
    if (!drag) return;
    // Measured in the view the drag started in, so the picture follows the pointer.
    const now = view;
    view = drag.view;
    const at = toPicture(e.clientX, e.clientY);
    view = now;
    setView({ x: drag.view.x - (at.x - drag.from.x), y: drag.view.y - (at.y - drag.from.y),
              w: drag.view.w, h: drag.view.h });
  });
  const endDrag = () => { drag = null; };
  canvas.addEventListener('pointerup', endDrag);
  canvas.addEventListener('pointercancel', endDrag);
  canvas.addEventListener('wheel', e => {
    e.preventDefault();
    const at = toPicture(e.clientX, e.clientY);
    const factor = Math.exp(Math.max(-1, Math.min(1, e.deltaY * 0.002)));
    setView({ x: at.x - (at.x - view.x) * factor, y: at.y - (at.y - view.y) * factor,
              w: view.w * factor, h: view.h * factor });
  }, { passive: false });
  document.getElementById('fit').addEventListener('click', () => {
    setView({ x: 0, y: 0, w: frame.width, h: frame.height });
  });
  setView(view);

  // --- the categories -----------------------------------------------------------
  document.querySelectorAll('input[data-group]').forEach(box => {
    box.addEventListener('change', () => {
      if (box.checked) hidden.delete(box.dataset.group);
      else hidden.add(box.dataset.group);
      canvas.dataset.hidden = [...hidden].join(' ');
      repaint();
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
      '<td class="changes">' + changes.map(changeText).join('') + '</td></tr>';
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
  // Rows are made as the list is scrolled to them: a long list opens at once.
  const kRowChunk = 300;
  let rendered = 0;   // rows of shown in the table
  function renderRows(count) {
    const until = Math.min(shown.length, Math.max(count, rendered));
    if (until <= rendered) return;
    tbody.insertAdjacentHTML('beforeend',
                             shown.slice(rendered, until).map(i => rows[i].html).join(''));
    rendered = until;
  }
  const tableFrame = document.getElementById('table-frame');
  tableFrame.addEventListener('scroll', () => {
    if (tableFrame.scrollTop + tableFrame.clientHeight > tableFrame.scrollHeight - 400)
      renderRows(rendered + kRowChunk);
  });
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
    tbody.innerHTML = '';
    rendered = 0;
    renderRows(kRowChunk);
    current = -1;
    document.getElementById('shown-count').textContent =
      shown.length + ' of ' + entities.length + ' changes';
  }
  for (const control of Object.values(filters)) control.addEventListener('change', applyFilters);
  search.addEventListener('input', applyFilters);

  function highlight(entity) {
    const ext = entity.extents || {};
    marks = [];
    for (const side of [ext.old, ext.new]) {
      if (!Array.isArray(side) || side.length !== 4) continue;
      marks.push({ x0: (side[0] - frame.x0) * frame.scale, y0: (frame.y1 - side[3]) * frame.scale,
                   x1: (side[2] - frame.x0) * frame.scale, y1: (frame.y1 - side[1]) * frame.scale });
    }
    canvas.dataset.marked = entity.number;
    repaint();
  }
  // Shows the change at `position` of the list as filtered: selected, zoomed to, marked.
  function select(position) {
    if (position < 0 || position >= shown.length) return;
    const previous = tbody.querySelector('tr.selected');
    if (previous) previous.classList.remove('selected');
    current = position;
    renderRows(position + 1);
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
