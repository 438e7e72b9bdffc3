'use strict';
// A minimal tray host for the end-to-end tests: it owns the status-notifier
// watcher on a private session bus, so the program's tray icon registers with
// it, and reads and clicks that icon's tooltip and menu over the bus.
const dbus = require('dbus-next');

const { Interface, ACCESS_READ } = dbus.interface;
const { Message, Variant } = dbus;

const WATCHER_NAME = 'org.kde.StatusNotifierWatcher';
const ITEM_IFACE = 'org.kde.StatusNotifierItem';
const MENU_IFACE = 'com.canonical.dbusmenu';

class Watcher extends Interface {
  constructor(onItem) {
    super(WATCHER_NAME);
    this._items = [];
    this._onItem = onItem;
  }

  get IsStatusNotifierHostRegistered() { return true; }
  get RegisteredStatusNotifierItems() { return this._items.map((i) => `${i.service}${i.path}`); }
  get ProtocolVersion() { return 0; }

  RegisterStatusNotifierItem(serviceOrPath) {
    // The sender was noted by the method hook (an item may pass its object path only).
    this._onItem(serviceOrPath);
  }

  RegisterStatusNotifierHost(_service) {}

  StatusNotifierItemRegistered(id) { return id; }
  StatusNotifierItemUnregistered(id) { return id; }
  StatusNotifierHostRegistered() {}
}

Watcher.configureMembers({
  properties: {
    IsStatusNotifierHostRegistered: { signature: 'b', access: ACCESS_READ },
    RegisteredStatusNotifierItems: { signature: 'as', access: ACCESS_READ },
    ProtocolVersion: { signature: 'i', access: ACCESS_READ },
  },
  methods: {
    RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
    RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
  },
  signals: {
    StatusNotifierItemRegistered: { signature: 's' },
    StatusNotifierItemUnregistered: { signature: 's' },
    StatusNotifierHostRegistered: { signature: '' },
  },
});

function unwrap(v) { return v instanceof Variant ? v.value : v; }

// [id, {props}, [children as variants]] -> flat list of {id, label}, in menu order.
function flatten(node, out = []) {
  const [id, props, children] = node;
  if (props && props.label !== undefined) out.push({ id, label: unwrap(props.label) });
  for (const child of children || []) flatten(unwrap(child), out);
  return out;
}

async function startWatcher(busAddress) {
  const bus = dbus.sessionBus({ busAddress });
  const items = [];
  let lastSender = null;

  bus.addMethodHandler((msg) => {
    if (msg.interface === WATCHER_NAME && msg.member === 'RegisterStatusNotifierItem') lastSender = msg.sender;
    return false;  // the exported watcher still answers it
  });

  const watcher = new Watcher((serviceOrPath) => {
    const item = serviceOrPath.startsWith('/')
      ? { service: lastSender, path: serviceOrPath }
      : { service: serviceOrPath, path: '/StatusNotifierItem' };
    if (!items.some((i) => i.service === item.service && i.path === item.path)) items.push(item);
    watcher.StatusNotifierItemRegistered(`${item.service}${item.path}`);
  });
  bus.export('/StatusNotifierWatcher', watcher);
  await bus.requestName(WATCHER_NAME, 0);

  const call = async (destination, path, iface, member, signature, body) => {
    const reply = await bus.call(new Message({ destination, path, interface: iface, member, signature, body }));
    return reply.body;
  };

  const item = () => {
    if (!items.length) throw new Error('no tray item registered');
    return items[items.length - 1];
  };

  const itemProperty = async (name) => {
    const { service, path } = item();
    const [value] = await call(service, path, 'org.freedesktop.DBus.Properties', 'Get', 'ss', [ITEM_IFACE, name]);
    return unwrap(value);
  };

  const menuEntries = async () => {
    const { service } = item();
    const menuPath = await itemProperty('Menu');
    const [, layout] = await call(service, menuPath, MENU_IFACE, 'GetLayout', 'iias', [0, -1, []]);
    return { menuPath, entries: flatten(layout) };
  };

  return {
    items: () => items.map((i) => ({ ...i })),
    // The tooltip text: the third member of (icon name, pixmaps, title, text).
    tooltip: async () => (await itemProperty('ToolTip'))[2],
    labels: async () => (await menuEntries()).entries.map((e) => e.label),
    click: async (label) => {
      const { menuPath, entries } = await menuEntries();
      const entry = entries.find((e) => e.label === label);
      if (!entry) throw new Error(`no menu entry "${label}" in ${JSON.stringify(entries.map((e) => e.label))}`);
      await call(item().service, menuPath, MENU_IFACE, 'Event', 'isvu',
                 [entry.id, 'clicked', new Variant('s', ''), 0]);
    },
    activate: async () => {
      const { service, path } = item();
      await call(service, path, ITEM_IFACE, 'Activate', 'ii', [0, 0]);
    },
    close: async () => { bus.disconnect(); },
    stop: async () => { bus.disconnect(); },
  };
}

module.exports = { startWatcher };
