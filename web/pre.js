// Runs inside quiver.js before the program starts (linked with --pre-js).

// The saved state lives in /data, a mount of the page's IndexedDB: it is read
// before main() runs, and written back after every write of the store file.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('quiver-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('quiver: the saved state could not be read: ' + err);
    removeRunDependency('quiver-data');
  });
});

// One copy to IndexedDB at a time; a request during a copy makes one more
// after it, so the last write always reaches the storage.
(function () {
  var busy = false, again = false;
  function persist() {
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('quiver: the saved state could not be stored: ' + err);
      if (again) {
        again = false;
        persist();
      }
    });
  }
  Module['quiverPersist'] = persist;
  Module['quiverPersisting'] = function () { return busy || again; };
})();

// The page's handle on the game: quiver.dump() is the state dump as the
// desktop program's --dump-state writes it (JSON text). The handle is there
// from the start; until the program has been fetched and started, the calls
// answer as before the game has started ("null", null).
window['quiver'] = {
  'dump': function () { return runtimeInitialized ? UTF8ToString(Module['_quiver_dump']()) : 'null'; },
  'persisting': function () { return Module['quiverPersisting'](); },
  // The run's exit status once it has ended (--frames reached, or it could
  // not start), else null.
  'status': function () {
    var s = runtimeInitialized ? Module['_quiver_status']() : -1;
    return s < 0 ? null : s;
  },
  // Where a UI object (its path, or "#<id>") is drawn: [x, y] in the canvas's
  // CSS pixels from its top left, or null.
  'locate': function (path) {
    if (!runtimeInitialized) return null;
    return JSON.parse(UTF8ToString(Module['ccall']('quiver_locate', 'number', ['string'], [path])));
  },
};
