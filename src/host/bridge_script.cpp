/*
 * Builds the script injected into each page: the web channel client library followed by the bridge
 * code, with the window label spliced in as a JSON string. The bridge queues invoke calls until
 * QWebChannel connects and then sends them in their original order. Each call's answer is matched
 * to its pending promise by numeric id. A long list answer is assembled from responsePart pieces
 * before the final response resolves the promise. Native events go to listeners kept inside the
 * page, so listen registers nothing on the native side, and every delivered event reaches every
 * matching handler.
 */
#include "host/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tavlet::host {
namespace {

// window.__TAVLET_IPC__:
//   invoke(cmd, args) -> Promise: resolves with the JSON answer, rejects with
//     the plain error text. `args` is a JSON-able object, or an ArrayBuffer /
//     typed array sent as raw bytes.
//   listen(event, handler) -> Promise<unlisten>: handler({event, id, payload})
//     for every delivery of `event` to this page.
//   emit(event, payload) -> Promise: sends an event to every window (the
//     event facility's emit, under the window permissions).
//   label: the window label of this page.
// Calls made before the channel is up are queued.
constexpr std::string_view kBridge = R"JS(
(function () {
  if (window.__TAVLET_IPC__) return;
  var label = __LABEL__;
  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();
  var queue = [];
  var bridge = null;

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function send(call) {
    var args = call.args;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      var bytes = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      bridge.invoke(call.id, call.cmd, toBase64(bytes), true);
    } else {
      var json = JSON.stringify(args === undefined ? {} : args);
      bridge.invoke(call.id, call.cmd, json === undefined ? '{}' : json, false);
    }
  }

  // A long list answer arrives in parts, each parsed as it comes so that no
  // one text is too long for the page; the final response holds the last part.
  function onResponsePart(id, elements) {
    var call = pending.get(id);
    if (!call || call.failure) return;
    var items;
    try { items = JSON.parse('[' + elements + ']'); } catch (e) { call.failure = String(e); return; }
    if (!call.items) call.items = [];
    for (var i = 0; i < items.length; i++) call.items.push(items[i]);
  }

  function onResponse(id, ok, text) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) { call.reject(text); return; }
    if (call.failure) { call.reject(call.failure); return; }
    var value;
    try { value = text === '' ? null : JSON.parse(text); } catch (e) { call.reject(String(e)); return; }
    if (call.items && Array.isArray(value)) {
      for (var i = 0; i < value.length; i++) call.items.push(value[i]);
      value = call.items;
    }
    call.resolve(value);
  }

  function onEvent(name, payloadText) {
    var handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) return;
    var payload = null;
    try { payload = payloadText === '' ? null : JSON.parse(payloadText); } catch (e) { return; }
    Array.from(handlers.entries()).forEach(function (entry) {
      try { entry[1]({ event: name, id: entry[0], payload: payload }); }
      catch (e) { console.error('[Tavlet] event handler failed', e); }
    });
  }

  var ipc = {
    label: label,
    invoke: function (cmd, args) {
      return new Promise(function (resolve, reject) {
        var call = { id: nextId++, cmd: String(cmd), args: args, resolve: resolve, reject: reject };
        pending.set(call.id, call);
        if (bridge) send(call); else queue.push(call);
      });
    },
    emit: function (event, payload) {
      return ipc.invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload })
        .then(function () {});
    },
    listen: function (event, handler) {
      var name = String(event);
      var id = nextId++;
      if (!listeners.has(name)) listeners.set(name, new Map());
      listeners.get(name).set(id, handler);
      return Promise.resolve(function () {
        var handlers = listeners.get(name);
        if (handlers) handlers.delete(id);
      });
    }
  };
  Object.freeze(ipc);
  Object.defineProperty(window, '__TAVLET_IPC__', { value: ipc, enumerable: false });

  function connect() {
    if (!window.qt || !window.qt.webChannelTransport || typeof QWebChannel === 'undefined') {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      bridge = channel.objects.tavlet;
      bridge.response.connect(onResponse);
      bridge.responsePart.connect(onResponsePart);
      bridge.nativeEvent.connect(onEvent);
      var waiting = queue;
      queue = [];
      waiting.forEach(send);
    });
  }
  connect();
})();
)JS";

}  // namespace

std::string make_bridge_script(std::string_view channel_library, std::string_view window_label) {
  // The library comes first so that QWebChannel is usually defined by the time the bridge runs;
  // connect() still polls every 5 ms until the library and transport both exist.
  std::string script(channel_library);
  // The newline stops a library that ends in a line comment, or without a final line break, from
  // swallowing the bridge's first line.
  script += "\n";
  // The bridge returns at once if window.__TAVLET_IPC__ already exists, so a second injection into
  // the same page leaves the first object, its queue and its pending calls in place.
  std::string bridge(kBridge);
  // Dumping through the JSON library quotes and escapes the label, so quotes or backslashes in it
  // still give a valid JavaScript string literal; the label main becomes "main" with its quotes.
  const std::string label_json = nlohmann::json(std::string(window_label)).dump();
  // Nine is the length of the __LABEL__ placeholder, which occurs once in kBridge; only its first
  // occurrence is replaced.
  bridge.replace(bridge.find("__LABEL__"), 9, label_json);
  script += bridge;
  return script;
}

}  // namespace tavlet::host
