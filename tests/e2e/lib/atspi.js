'use strict';
// What a screen reader sees of the program: the accessibility bus that
// at-spi-bus-launcher starts beside the private session bus, and the tree of
// accessible objects that the program publishes on it, read over D-Bus.
const dbus = require('dbus-next');

const { Message, Variant } = dbus;

const LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
const REGISTRY = 'org.a11y.atspi.Registry';
const ROOT_PATH = '/org/a11y/atspi/accessible/root';
const ACCESSIBLE = 'org.a11y.atspi.Accessible';
const ACTION = 'org.a11y.atspi.Action';
const NULL_PATH = '/org/a11y/atspi/null';
// AT-SPI state numbers (AtspiStateType) that the tests read.
const STATES = { active: 1, checked: 4, enabled: 8, focusable: 11, focused: 12, pressed: 20, sensitive: 24,
                 showing: 25, visible: 30, checkable: 41 };

function unwrap(v) { return v instanceof Variant ? v.value : v; }

function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer to ${what} within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function call(bus, destination, path, iface, member, signature = '', body = [], ms = 5000) {
  const reply = await withTimeout(
    bus.call(new Message({ destination, path, interface: iface, member, signature, body })),
    ms, `${iface}.${member} on ${destination}${path}`);
  return reply.body;
}

// The address of the accessibility bus, from the launcher on the session bus;
// null while no launcher is there (asked without starting one: the session
// bus could start the launcher on its own for a call to it).
async function a11yBusAddress(sessionAddress) {
  const session = dbus.sessionBus({ busAddress: sessionAddress });
  try {
    const [owned] = await call(session, 'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                               'NameHasOwner', 's', ['org.a11y.Bus']);
    if (!owned) return null;
    const [address] = await call(session, 'org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress');
    return address;
  } finally {
    session.disconnect();
  }
}

// One accessible object: the (bus name, path) pair that AT-SPI hands out.
class Node {
  constructor(reader, name, path) {
    this.reader = reader;
    this.busName = name;
    this.path = path;
  }

  _call(member, signature, body) {
    return call(this.reader.bus, this.busName, this.path, ACCESSIBLE, member, signature, body);
  }

  async property(name) {
    const [v] = await call(this.reader.bus, this.busName, this.path, 'org.freedesktop.DBus.Properties', 'Get',
                           'ss', [ACCESSIBLE, name]);
    return unwrap(v);
  }

  async name() { return this.property('Name'); }

  // The names of STATES that this node is in.
  async states() {
    const [words] = await this._call('GetState');
    const on = (n) => ((words[Math.floor(n / 32)] >>> (n % 32)) & 1) === 1;
    return Object.keys(STATES).filter((name) => on(STATES[name]));
  }
  async roleName() { return (await this._call('GetRoleName'))[0]; }

  async children() {
    const [refs] = await this._call('GetChildren');
    return refs.filter(([, p]) => p !== NULL_PATH).map(([n, p]) => new Node(this.reader, n, p));
  }

  // Name and role of this node and its descendants in tree order, at most
  // `limit` nodes: [{ name, role, depth, node }].
  async describe({ limit = 2000 } = {}) {
    const out = [];
    const visit = async (node, depth) => {
      if (out.length >= limit) return;
      let name;
      let role;
      let children;
      try {
        [name, role, children] = await Promise.all([node.name(), node.roleName(), node.children()]);
      } catch (e) {
        // A page that changes while it is read drops nodes; what is gone is not there.
        if (depth > 0 && /No such object path|UnknownObject/.test(e.message)) return;
        throw e;
      }
      out.push({ name, role, depth, node });
      for (const child of children) await visit(child, depth + 1);
    };
    await visit(this, 0);
    return out;
  }

  // The first of this node's descendants (or itself) that `test({ name, role })`
  // accepts, in tree order; null when none of the first `limit` nodes is one.
  async find(test, { limit = 3000 } = {}) {
    return (await this.describe({ limit })).find((n) => test(n)) || null;
  }

  // Runs the node's action named `name` (a click, for a button): what a screen
  // reader does when its user activates the node.
  async doAction(name) {
    const [actions] = await call(this.reader.bus, this.busName, this.path, ACTION, 'GetActions');
    const index = actions.findIndex(([actionName]) => actionName === name);
    if (index < 0) throw new Error(`no action "${name}" among ${JSON.stringify(actions.map((a) => a[0]))}`);
    const [done] = await call(this.reader.bus, this.busName, this.path, ACTION, 'DoAction', 'i', [index]);
    return done;
  }
}

async function connect(sessionAddress) {
  const address = await a11yBusAddress(sessionAddress);
  if (!address) throw new Error('no accessibility bus on the session bus');
  const bus = dbus.sessionBus({ busAddress: address });
  const reader = { bus };
  reader.desktop = new Node(reader, REGISTRY, ROOT_PATH);
  // The registered applications whose root is named `appName`.
  reader.applications = async (appName) => {
    const out = [];
    for (const app of await reader.desktop.children()) {
      if ((await app.name()) === appName) out.push(app);
    }
    return out;
  };
  reader.close = () => bus.disconnect();
  return reader;
}

module.exports = { LAUNCHER, connect, a11yBusAddress };
