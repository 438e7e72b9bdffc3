// Stands in for the bridge object the shell injects before any page script. It records every
// invoke_command (name and a copy of the arguments) and answers each one with null, so the
// page's promises settle the way they do against the real program.
function installFakeBridge() {
  window.__bridgeCalls = [];
  window.__cspViolations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__cspViolations.push(`${e.violatedDirective} ${e.blockedURI}`);
  });
  window.__WEMPO__ = {
    invoke_command(name, args) {
      window.__bridgeCalls.push({ name, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
      return Promise.resolve(null);
    },
    listen_event() {
      return Promise.resolve(() => {});
    },
  };
}

module.exports = { installFakeBridge };
