// Every declared property of every element class takes every awkward value a script can give -
// NaN, infinities, huge and negative numbers, lone surrogates, format directives, null where an
// object belongs, objects whose conversions throw or collect - and every method takes them as its
// arguments: each gives a result or a script error from the conversion, never an error of the host,
// the objects stay usable, and (in the sanitizer build and the collection stress mode) nothing
// unsound happens on the way.
#include <gtest/gtest.h>

#include <string>

#include "RenderedScriptTest.h"

namespace {

class ZebJSAwkwardValuesTest : public script_test::RenderedScriptTest {};

constexpr const char* kScript = R"(
var w = new Window();
var objects = [new Image(w), new Text(w), new TextArea(w), w, new Timer(), new HotKey(), new MenuItem(),
               system.event];
var values = [NaN, Infinity, -Infinity, 1e300, 2147483648, -2147483649, -1, '', '\uD800', '\uDC00x\uD800',
              '%s%n%x', 'a\u0000b', 'x'.repeat(3000), '2147483647, 2147483647, 9, 9', null, undefined, {},
              [null, 5], Symbol('s'), function () {}, {valueOf: function () { throw new Error('no'); }},
              {toString: function () { gcNow(); return 'up'; }}, objects[0], objects[3], objects[6]];
var hostErrors = [], calls = 0;
function note(e) {
  var text = String(e && e.message);
  if (/internal error|malformed text|out of range|not set up/.test(text)) hostErrors.push(text);
}
objects.forEach(function (o) {
  var proto = Object.getPrototypeOf(o);
  Object.getOwnPropertyNames(proto).forEach(function (p) {
    var d = Object.getOwnPropertyDescriptor(proto, p);
    values.forEach(function (v) {
      if (d.get) {
        try { o[p] = v; } catch (e) { note(e); }
        try { var back = o[p]; } catch (e) { note(e); }
      } else if (typeof d.value === 'function' && p !== 'constructor') {
        // No arguments, one, and two with the shortest duration (longer ones only take longer).
        [[], [v], [v, v, 1]].forEach(function (args) {
          try { d.value.apply(o, args); calls++; } catch (e) { note(e); }
        });
      }
    });
  });
});
var named = objects.map(function (o) { return o === system.event || typeof o.name === 'string'; });
)";

TEST_F(ZebJSAwkwardValuesTest, EveryPropertyAndMethodTakesEveryAwkwardValue) {
    ASSERT_TRUE(Run(kScript));
    EXPECT_EQ(Eval("hostErrors.join('; ')"), "");
    EXPECT_EQ(Eval("named.join()"), "true,true,true,true,true,true,true,true");
    EXPECT_NE(Eval("calls"), "0");
    ASSERT_TRUE(Run("objects[1].data = 'fine'; objects[0].opacity = 10;"));
    EXPECT_EQ(Eval("[objects[1].data, objects[0].opacity].join()"), "fine,10");
}

}  // namespace
