#include "sandbox_prelude.h"

namespace quib_host {

QString sandbox_prelude() {
    // Everything the handler wrappers use is taken here, before quib code
    // can replace a built-in.
    return QStringLiteral(R"JS(
(function (global, relay, maxBytes, maxChars) {
    'use strict';
    var apply = Reflect.apply;
    var construct = Reflect.construct;
    var defineProperty = Object.defineProperty;
    var relayCall = relay.relay;
    var FP = Function.prototype;
    var nativeConnect = FP.connect;
    var nativeDisconnect = FP.disconnect;
    var WM = WeakMap, M = Map;
    var wmGet = WeakMap.prototype.get, wmSet = WeakMap.prototype.set;
    var mGet = Map.prototype.get, mSet = Map.prototype.set;
    var split = String.prototype.split, indexOf = String.prototype.indexOf;
    var lastIndexOf = String.prototype.lastIndexOf, slice = String.prototype.slice;
    var ErrorCtor = Error;

    // "file:line" of the quib code that called into the prelude.
    function callSite() {
        var lines = apply(split, String(new ErrorCtor().stack), ['\n']);
        for (var i = 0; i < lines.length; ++i) {
            var line = lines[i];
            if (apply(indexOf, line, ['sandbox_prelude.js']) >= 0)
                continue;
            var at = apply(slice, line, [apply(lastIndexOf, line, ['@']) + 1]);
            while (apply(indexOf, at, ['file:']) === 0)
                at = apply(slice, at, [5]);
            return at;
        }
        return '';
    }
    // handler -> Map(receiver -> wrapper); a receiver of undefined is connect(fn).
    var wrappers = new WM();

    function wrapperFor(self, fn, make, where) {
        var bySelf = apply(wmGet, wrappers, [fn]);
        if (bySelf === undefined) {
            if (!make)
                return undefined;
            bySelf = new M();
            apply(wmSet, wrappers, [fn, bySelf]);
        }
        var w = apply(mGet, bySelf, [self]);
        if (w === undefined && make) {
            w = function () {
                return relayCall(fn, self === undefined ? this : self, arguments, where);
            };
            apply(mSet, bySelf, [self, w]);
        }
        return w;
    }
    function handlerOf(a, b) {
        return b === undefined ? [undefined, a] : [a, b];
    }
    function define(object, name, value) {
        defineProperty(object, name,
                       { value: value, writable: false, enumerable: false, configurable: false });
    }
    define(FP, 'connect', function connect(a, b) {
        var h = handlerOf(a, b);
        if (typeof h[1] !== 'function')
            throw new TypeError('connect: the handler is not a function');
        return apply(nativeConnect, this, [wrapperFor(h[0], h[1], true, callSite())]);
    });
    define(FP, 'disconnect', function disconnect(a, b) {
        var h = handlerOf(a, b);
        var w = typeof h[1] === 'function' ? wrapperFor(h[0], h[1], false) : undefined;
        if (w === undefined)
            throw new TypeError('disconnect: the handler is not connected');
        return apply(nativeDisconnect, this, [w]);
    });

    function checkBytes(n, what) {
        if (+n > maxBytes)
            throw new RangeError(what + ': more than ' + maxBytes + ' bytes');
    }
    var AB = ArrayBuffer;
    var SAB = typeof SharedArrayBuffer === 'function' ? SharedArrayBuffer : ArrayBuffer;
    function bounded(C, bytesPerElement) {
        var P = new Proxy(C, {
            construct: function (target, args, newTarget) {
                var a = args[0];
                var count = (a !== null && typeof a === 'object') ? a.length : a;
                if (typeof a !== 'object' || a === null || !(a instanceof AB || a instanceof SAB))
                    checkBytes(+count * bytesPerElement, C.name);
                return construct(target, args, newTarget === P ? target : newTarget);
            }
        });
        define(global, C.name, P);
        // Instances and the prototype lead back to the bounded constructor only.
        define(C.prototype, 'constructor', P);
    }
    bounded(ArrayBuffer, 1);
    if (typeof SharedArrayBuffer === 'function')
        bounded(SharedArrayBuffer, 1);
    [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array,
     Uint32Array, Float32Array, Float64Array].forEach(function (C) {
        bounded(C, C.BYTES_PER_ELEMENT);
    });

    function checkChars(n, what) {
        if (!(n <= maxChars))
            throw new RangeError(what + ': more than ' + maxChars + ' characters');
    }
    var SP = String.prototype;
    var repeat = SP.repeat, padStart = SP.padStart, padEnd = SP.padEnd;
    var join = Array.prototype.join;
    define(SP, 'repeat', function repeat_(count) {
        var s = String(this);
        checkChars(s.length * (+count || 0), 'repeat');
        return apply(repeat, s, [count]);
    });
    define(SP, 'padStart', function padStart_(length, fill) {
        checkChars(+length || 0, 'padStart');
        return apply(padStart, this, [length, fill]);
    });
    define(SP, 'padEnd', function padEnd_(length, fill) {
        checkChars(+length || 0, 'padEnd');
        return apply(padEnd, this, [length, fill]);
    });
    // Natives that make one element or character per step of a loop of their own.
    var maxElements = Math.floor(maxBytes / 8);
    function checkElements(n, what) {
        if (!(n <= maxElements))
            throw new RangeError(what + ': more than ' + maxElements + ' elements');
    }
    var AP = Array.prototype;
    var fill = AP.fill, from = Array.from, nativeSplit = SP.split;
    var replace = SP.replace;
    define(AP, 'fill', function fill_(value, start, end) {
        checkElements(this.length >>> 0, 'fill');
        return apply(fill, this, [value, start, end]);
    });
    define(Array, 'from', function from_(items, mapFn, thisArg) {
        if (items !== null && items !== undefined && items.length !== undefined)
            checkElements(+items.length, 'Array.from');
        return apply(from, this, arguments);
    });
    define(SP, 'split', function split_(separator, limit) {
        var s = String(this);
        var parts = typeof separator === 'string' && separator.length > 0
                        ? Math.floor(s.length / separator.length) + 1 : s.length + 1;
        if (limit !== undefined)
            parts = Math.min(parts, limit >>> 0);
        checkElements(parts, 'split');
        return apply(nativeSplit, s, [separator, limit]);
    });
    // A replacement text repeats at most once per match; each of its "$"
    // references at most the whole string.
    function checkReplace(s, pattern, replacement, what) {
        if (typeof replacement === 'function')
            return;
        var r = String(replacement);
        var dollars = 0;
        for (var i = apply(indexOf, r, ['$']); i >= 0; i = apply(indexOf, r, ['$', i + 1]))
            ++dollars;
        var global = pattern instanceof RegExp && pattern.global;
        var matches = global ? s.length + 1 : 1;
        checkChars(s.length + matches * (r.length + dollars * s.length), what);
    }
    define(SP, 'replace', function replace_(pattern, replacement) {
        var s = String(this);
        checkReplace(s, pattern, replacement, 'replace');
        return apply(replace, s, [pattern, replacement]);
    });
    define(Array.prototype, 'join', function join_(separator) {
        var n = this.length >>> 0;
        var s = separator === undefined ? ',' : String(separator);
        checkChars(n > 0 ? (n - 1) * s.length : 0, 'join');
        return apply(join, this, [separator]);
    });
    // Array natives that step through every index (holes included) or copy them.
    ['map', 'filter', 'forEach', 'some', 'every', 'reduce', 'reduceRight', 'slice', 'splice',
     'reverse', 'sort', 'indexOf', 'lastIndexOf', 'includes', 'find', 'findIndex',
     'copyWithin'].forEach(function (name) {
        var original = AP[name];
        if (typeof original !== 'function')
            return;
        define(AP, name, function () {
            checkElements(this.length >>> 0, name);
            return apply(original, this, arguments);
        });
    });
    var concat = AP.concat, isArray = Array.isArray;
    define(AP, 'concat', function concat_() {
        var n = this.length >>> 0;
        for (var i = 0; i < arguments.length; ++i) {
            var a = arguments[i];
            n += isArray(a) ? a.length >>> 0 : 1;
        }
        checkElements(n, 'concat');
        return apply(concat, this, arguments);
    });
    // An upper estimate of the text JSON.stringify makes, walked in script (so
    // under the watchdog); parts reached twice are counted from a cache, so a
    // structure that shares its parts costs one step per part. Accessors and
    // toJSON results are left to the native (their code runs under the watchdog).
    var stringify = JSON.stringify, keys = Object.keys;
    var ownDescriptor = Object.getOwnPropertyDescriptor;
    function jsonSize(x, sizes) {
        if (typeof x === 'string')
            return x.length * 6 + 2; // each character at most "\\uXXXX"
        if (x === null || typeof x !== 'object')
            return 24;
        var known = apply(mGet, sizes, [x]);
        if (known !== undefined)
            return known;
        apply(mSet, sizes, [x, 0]); // a cycle: the native refuses it
        var total = 2;
        if (isArray(x)) {
            var n = x.length >>> 0;
            total += n * 5;
            for (var i = 0; i < n && total <= maxChars; ++i) {
                var d = ownDescriptor(x, i);
                if (d !== undefined && 'value' in d)
                    total += jsonSize(d.value, sizes);
            }
        } else {
            var names = keys(x);
            for (var j = 0; j < names.length && total <= maxChars; ++j) {
                var e = ownDescriptor(x, names[j]);
                total += names[j].length * 6 + 4;
                if (e !== undefined && 'value' in e)
                    total += jsonSize(e.value, sizes);
            }
        }
        apply(mSet, sizes, [x, total]);
        return total;
    }
    define(JSON, 'stringify', function stringify_(value, replacer, space) {
        var sizes = new M();
        var size = jsonSize(value, sizes);
        if (space !== undefined && size > 2)
            size *= 2 + Math.min(10, typeof space === 'string' ? space.length : +space || 0);
        checkChars(size, 'JSON.stringify');
        return apply(stringify, JSON, arguments);
    });
})
)JS");
}

} // namespace quib_host
