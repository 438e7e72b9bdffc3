'use strict';
// Stand-ins for the desktops' idle-inhibition services on a private session
// bus: GNOME's session manager (IsInhibited with a flags argument) and KDE's
// power management (HasInhibit). Each answers what the test last set and keeps
// the arguments it was asked with.
const dbus = require('dbus-next');

const { Interface } = dbus.interface;

class GnomeSessionManager extends Interface {
  constructor(state) { super('org.gnome.SessionManager'); this._state = state; }

  IsInhibited(flags) {
    this._state.calls.push(['IsInhibited', flags]);
    return (this._state.inhibited & flags) !== 0;
  }
}
GnomeSessionManager.configureMembers({ methods: { IsInhibited: { inSignature: 'u', outSignature: 'b' } } });

class KdeInhibit extends Interface {
  constructor(state) { super('org.freedesktop.PowerManagement.Inhibit'); this._state = state; }

  HasInhibit() {
    this._state.calls.push(['HasInhibit']);
    return this._state.inhibited !== 0;
  }
}
KdeInhibit.configureMembers({ methods: { HasInhibit: { inSignature: '', outSignature: 'b' } } });

// desktop: 'gnome' or 'kde'. set(flags) says what is inhibited (GNOME's flag
// bits; for KDE any bit means inhibited).
async function startInhibitor(busAddress, desktop) {
  const bus = dbus.sessionBus({ busAddress });
  const state = { inhibited: 0, calls: [] };
  if (desktop === 'gnome') {
    bus.export('/org/gnome/SessionManager', new GnomeSessionManager(state));
    await bus.requestName('org.gnome.SessionManager', 0);
  } else if (desktop === 'kde') {
    bus.export('/org/freedesktop/PowerManagement/Inhibit', new KdeInhibit(state));
    await bus.requestName('org.freedesktop.PowerManagement', 0);
  } else {
    throw new Error(`no inhibitor service for ${desktop}`);
  }
  return {
    calls: state.calls,
    set(flags) { state.inhibited = flags; },
    stop: async () => { bus.disconnect(); },
  };
}

module.exports = { startInhibitor, INHIBIT_IDLE: 8, INHIBIT_LOGOUT: 1 };
