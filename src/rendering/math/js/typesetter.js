// Entry of the formula typesetter bundle: MathJax's TeX input and SVG output over the
// lite DOM, exposed to the host as one synchronous function. The host evaluates the bundle in
// a plain QJSEngine, so nothing here may rely on a browser, on timers or on dynamic loading.
'use strict';

var mathjax = require('mathjax-full/js/mathjax.js').mathjax;
var TeX = require('mathjax-full/js/input/tex.js').TeX;
var SVG = require('mathjax-full/js/output/svg.js').SVG;
var liteAdaptor = require('mathjax-full/js/adaptors/liteAdaptor.js').liteAdaptor;
var RegisterHTMLHandler = require('mathjax-full/js/handlers/html.js').RegisterHTMLHandler;
var MapHandler = require('mathjax-full/js/input/tex/MapHandler.js').MapHandler;
var NewcommandUtil = require('mathjax-full/js/input/tex/newcommand/NewcommandUtil.js').default;

// The packages are listed one by one so that the bundle holds only what is named here.
// "noerrors" and "noundefined" stay out on purpose: with them MathJax draws an unknown macro
// or a syntax error as red text, and the reader would take that for the formula. Without
// them every such fault throws, and the host shows the formula's source instead.
require('mathjax-full/js/input/tex/base/BaseConfiguration.js');
require('mathjax-full/js/input/tex/ams/AmsConfiguration.js');
require('mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js');
require('mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js');
require('mathjax-full/js/input/tex/cancel/CancelConfiguration.js');
require('mathjax-full/js/input/tex/color/ColorConfiguration.js');
require('mathjax-full/js/input/tex/braket/BraketConfiguration.js');
require('mathjax-full/js/input/tex/mathtools/MathtoolsConfiguration.js');
require('mathjax-full/js/input/tex/mhchem/MhchemConfiguration.js');
require('mathjax-full/js/input/tex/textmacros/TextMacrosConfiguration.js');

// MathJax keeps each node's attributes in a chain of four objects linked by prototypes and adds
// properties to the inner links while it works. Qt's engine walks its whole table of object
// shapes whenever a property is added to an object that serves as a prototype, so a fraction
// took tens of milliseconds and a chemical equation hundreds. This stand-in keeps the same
// answers with flat objects: explicit and inherited values are own properties of plain
// objects, looked up in order, and the per-kind defaults (over the global ones) are made once
// per kind and never changed again.
var AttributesModule = require('mathjax-full/js/core/MmlTree/Attributes.js');
var INHERIT = AttributesModule.INHERIT;
var hasOwn = Object.prototype.hasOwnProperty;
var defaultsByKind = new Map();

function defaultsFor(defaults, global) {
  var byGlobal = defaultsByKind.get(defaults);
  if (!byGlobal) {
    byGlobal = new Map();
    defaultsByKind.set(defaults, byGlobal);
  }
  var merged = byGlobal.get(global);
  if (!merged) {
    merged = Object.create(global);
    Object.assign(merged, defaults);
    byGlobal.set(global, merged);
  }
  return merged;
}

function FlatAttributes(defaults, global) {
  this.global = global;
  this.defaults = defaultsFor(defaults, global);
  this.inherited = {};
  this.attributes = {};
}
FlatAttributes.prototype.set = function (name, value) { this.attributes[name] = value; };
FlatAttributes.prototype.setList = function (list) { Object.assign(this.attributes, list); };
FlatAttributes.prototype.get = function (name) {
  var value = this.getInherited(name);
  if (hasOwn.call(this.attributes, name)) {
    value = this.attributes[name];
  }
  return value === INHERIT ? this.global[name] : value;
};
FlatAttributes.prototype.getExplicit = function (name) {
  return hasOwn.call(this.attributes, name) ? this.attributes[name] : undefined;
};
FlatAttributes.prototype.getList = function () {
  var values = {};
  for (var i = 0; i < arguments.length; i++) {
    values[arguments[i]] = this.get(arguments[i]);
  }
  return values;
};
FlatAttributes.prototype.setInherited = function (name, value) { this.inherited[name] = value; };
FlatAttributes.prototype.getInherited = function (name) {
  return hasOwn.call(this.inherited, name) ? this.inherited[name] : this.defaults[name];
};
FlatAttributes.prototype.getDefault = function (name) { return this.defaults[name]; };
FlatAttributes.prototype.isSet = function (name) {
  return hasOwn.call(this.attributes, name) || hasOwn.call(this.inherited, name);
};
FlatAttributes.prototype.hasDefault = function (name) { return (name in this.defaults); };
FlatAttributes.prototype.getExplicitNames = function () { return Object.keys(this.attributes); };
FlatAttributes.prototype.getInheritedNames = function () { return Object.keys(this.inherited); };
FlatAttributes.prototype.getDefaultNames = function () { return Object.keys(this.defaults); };
FlatAttributes.prototype.getGlobalNames = function () { return Object.keys(this.global); };
FlatAttributes.prototype.getAllAttributes = function () { return this.attributes; };
FlatAttributes.prototype.getAllInherited = function () { return this.inherited; };
FlatAttributes.prototype.getAllDefaults = function () { return this.defaults; };
FlatAttributes.prototype.getAllGlobals = function () { return this.global; };
// Node constructors read the class through the module object on every call.
AttributesModule.Attributes = FlatAttributes;

var PACKAGES = ['base', 'ams', 'newcommand', 'boldsymbol', 'cancel', 'color', 'braket',
                'mathtools', 'mhchem', 'textmacros'];

var adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

var tex = new TeX({
  packages: PACKAGES,
  formatError: function (jax, err) { throw err; }
});
// fontCache 'none' writes every glyph as its own path: no <use> references for the SVG
// renderer to resolve.
var svg = new SVG({ fontCache: 'none' });
var doc = mathjax.document('', { InputJax: tex, OutputJax: svg });

// \newcommand, \def and \newenvironment write into process-wide tables. Emptying them before
// each formula keeps one formula's definitions from changing how another one looks (the host
// caches images by source, so a formula must always typeset the same way).
var DEFINITION_TABLES = [NewcommandUtil.NEW_COMMAND, NewcommandUtil.NEW_ENVIRONMENT,
                         NewcommandUtil.NEW_DELIMITER];

function forgetDefinitions() {
  DEFINITION_TABLES.forEach(function (name) {
    var table = MapHandler.getMap(name);
    if (table && table.map) {
      table.map.clear();
    }
  });
}

function messageOf(err) {
  if (err && typeof err.message === 'string' && err.message.length > 0) {
    return err.message;
  }
  return String(err);
}

// Typesets one formula. Returns { svg, minX, minY, width, height } where the four numbers
// are the SVG viewBox in thousandths of an em: minY is minus the height above the baseline,
// so the ascent is -minY and the descent is height + minY. Throws an Error on any fault.
function typeset(source, display) {
  var node;
  try {
    // Each call starts afresh: definitions and labels of one formula never reach another, and
    // nothing is left over from a call that the host interrupted half-way.
    doc.clear();
    forgetDefinitions();
    tex.parseOptions.tags.reset();
    node = doc.convert(String(source), { display: !!display, em: 16, ex: 8, containerWidth: 1280 });
  } catch (err) {
    throw new Error(messageOf(err));
  } finally {
    doc.clear();
  }
  var root = adaptor.firstChild(node);
  if (!root || adaptor.kind(root) !== 'svg') {
    throw new Error('no SVG output');
  }
  var box = String(adaptor.getAttribute(root, 'viewBox') || '').trim().split(/[\s,]+/).map(Number);
  if (box.length !== 4 || box.some(function (v) { return !isFinite(v); })) {
    throw new Error('SVG output without a usable viewBox');
  }
  // The outer size is written in ex, a unit the host's SVG renderer does not know; the host
  // scales the viewBox itself, so plain user units do.
  adaptor.removeAttribute(root, 'style');
  adaptor.setAttribute(root, 'width', String(box[2]));
  adaptor.setAttribute(root, 'height', String(box[3]));
  return {
    svg: adaptor.outerHTML(root),
    minX: box[0], minY: box[1], width: box[2], height: box[3]
  };
}

var host = (typeof globalThis !== 'undefined') ? globalThis : this;
host.velmorTypeset = typeset;
