// Tracking events in every form the readers meet: the tracker's flat moves,
// clicks and key presses, a move without ratios, the nested forms, a time
// that is no number, another kind of event, and a -0 ratio.
export const MIXED_EVENTS = [
  { timestamp_ms: 0, event_type: { type: 'mouse_move', x: 960, y: 918, x_ratio: 0.5, y_ratio: 0.85000002, cursor_type: 'arrow' } },
  { timestamp_ms: 17, event_type: { type: 'mouse_move', x: 966, y: 918, x_ratio: 0.50295651, y_ratio: 0.84999472, cursor_type: 'arrow' } },
  { timestamp_ms: 20, event_type: { type: 'click', action: 'press', button: 'left', x: 966, y: 918, x_ratio: 0.503, y_ratio: 0.85 } },
  { timestamp_ms: 90, event_type: { type: 'click', action: 'release', button: 'left', x: 966, y: 918, x_ratio: 0.503, y_ratio: 0.85 } },
  { timestamp_ms: 400, event_type: { type: 'key_press', key: 'S', shortcut: 'Ctrl + S', action: 'down' } },
  { timestamp_ms: 500, event_type: { type: 'mouse_move', x: 10, y: 20 } },
  { timestamp_ms: 510, event_type: { type: 'mouse_move', MouseMove: { x_ratio: 0.1, y_ratio: 0.2 } } },
  { timestamp_ms: '520', event_type: { type: 'mouse_move', x_ratio: 0.3, y_ratio: 0.4 } },
  { timestamp_ms: 530, event_type: { type: 'scroll', delta: -3 } },
  { timestamp_ms: 540, event_type: { Click: { action: 'press', x_ratio: 0.9, y_ratio: 0.1 } } },
  { timestamp_ms: 550, event_type: { type: 'mouse_move', x_ratio: 0.6, y_ratio: -0 } },
];
