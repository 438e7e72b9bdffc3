'use strict';
// Stand-ins for the desktops' idle-inhibition services on a private session
// bus, answering and signalling as the real ones do: GNOME's session manager
// (IsInhibited with a flags argument; InhibitorAdded and InhibitorRemoved with
// the inhibitor's path as inhibitors come and go, and its InhibitedActions
// property, told in PropertiesChanged) and KDE's power management (HasInhibit;
// HasInhibitChanged with the new answer). Each keeps the calls it was sent.
const dbus = require('dbus-next');

const { Interface, ACCESS_READ } = dbus.interface;

class GnomeSessionManager extends Interface {
  constructor(state) { super('org.gnome.SessionManager'); this._state = state; }

  IsInhibited(flags) {
    this._state.calls.push(['IsInhibited', flags]);
    return (this._state.inhibited & flags) !== 0;
  }

  get InhibitedActions() { return this._state.inhibited; }

  InhibitorAdded(path) { return path; }

  InhibitorRemoved(path) { return path; }
}
GnomeSessionManager.configureMembers({
  methods: { IsInhibited: { inSignature: 'u', outSignature: 'b' } },
  properties: { InhibitedActions: { signature: 'u', access: ACCESS_READ } },
  signals: { InhibitorAdded: { signature: 'o' }, InhibitorRemoved: { signature: 'o' } },
});

class KdeInhibit extends Interface {
  constructor(state) { super('org.freedesktop.PowerManagement.Inhibit'); this._state = state; }

  HasInhibit() {
    this._state.calls.push(['HasInhibit']);
    return this._state.inhibited !== 0;
  }

  HasInhibitChanged(inhibited) { return inhibited; }
}
KdeInhibit.configureMembers({
  methods: { HasInhibit: { inSignature: '', outSignature: 'b' } },
  signals: { HasInhibitChanged: { signature: 'b' } },
});

// desktop: 'gnome' or 'kde'. set(flags) says what is inhibited (GNOME's flag
// bits; for KDE any bit means inhibited): GNOME's one inhibitor goes and one
// with the new flags comes.
async function startInhibitor(busAddress, desktop) {
  const bus = dbus.sessionBus({ busAddress });
  const state = { inhibited: 0, calls: [] };
  let tell;
  if (desktop === 'gnome') {
    const path = '/org/gnome/SessionManager';
    const iface = new GnomeSessionManager(state);
    let inhibitor = 0;
    bus.export(path, iface);
    await bus.requestName('org.gnome.SessionManager', 0);
    tell = (before, flags) => {
      if (before === flags) return;
      if (before !== 0) iface.InhibitorRemoved(`${path}/Inhibitor${inhibitor}`);
      inhibitor += 1;
      if (flags !== 0) iface.InhibitorAdded(`${path}/Inhibitor${inhibitor}`);
      Interface.emitPropertiesChanged(iface, { InhibitedActions: flags }, []);
    };
  } else if (desktop === 'kde') {
    const iface = new KdeInhibit(state);
    bus.export('/org/freedesktop/PowerManagement/Inhibit', iface);
    await bus.requestName('org.freedesktop.PowerManagement', 0);
    tell = (before, flags) => { if ((before !== 0) !== (flags !== 0)) iface.HasInhibitChanged(flags !== 0); };
  } else {
    throw new Error(`no inhibitor service for ${desktop}`);
  }
  return {
    calls: state.calls,
    set(flags) {
      const before = state.inhibited;
      state.inhibited = flags;
      tell(before, flags);
    },
    stop: async () => { bus.disconnect(); },
  };
}

module.exports = { startInhibitor, INHIBIT_IDLE: 8, INHIBIT_LOGOUT: 1 };
