// A small 3D renderer of our own for the workbench: reads ASCII and binary STL, draws flat-shaded triangles
// on a 2D canvas (painter's order), turns the scene by dragging. No WebGL needed.
"use strict";

(function () {
  function stlLesen(puffer) {
    const bytes = new Uint8Array(puffer);
    const kopf = new TextDecoder().decode(bytes.subarray(0, Math.min(bytes.length, 256)));
    const dreiecke = [];
    if (/^\s*solid/.test(kopf) && new TextDecoder().decode(bytes).includes("facet")) {
      const text = new TextDecoder().decode(bytes);
      const ecken = [];
      const muster = /vertex\s+(\S+)\s+(\S+)\s+(\S+)/g;
      let m;
      while ((m = muster.exec(text))) ecken.push([Number(m[1]), Number(m[2]), Number(m[3])]);
      for (let i = 0; i + 2 < ecken.length; i += 3) dreiecke.push([ecken[i], ecken[i + 1], ecken[i + 2]]);
      return dreiecke;
    }
    if (bytes.length < 84) return dreiecke;
    const sicht = new DataView(puffer);
    const anzahl = sicht.getUint32(80, true);
    for (let i = 0; i < anzahl && 84 + 50 * (i + 1) <= bytes.length; i++) {
      const o = 84 + 50 * i + 12, p = [];
      for (let k = 0; k < 3; k++) p.push([sicht.getFloat32(o + 12 * k, true), sicht.getFloat32(o + 12 * k + 4, true), sicht.getFloat32(o + 12 * k + 8, true)]);
      dreiecke.push(p);
    }
    return dreiecke;
  }

  function farbeZahlen(text) {
    const m = /^#([0-9a-f]{6})$/i.exec(text || "");
    const n = m ? parseInt(m[1], 16) : 0x888888;
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }

  class Szene {
    constructor(leinwand) {
      this.leinwand = leinwand;
      this.teile = [];
      this.drehung = -0.6;
      this.neigung = 0.5;
      let ziehen = null;
      leinwand.addEventListener("mousedown", e => { ziehen = [e.clientX, e.clientY]; });
      window.addEventListener("mouseup", () => { ziehen = null; });
      window.addEventListener("mousemove", e => {
        if (!ziehen) return;
        this.drehung += (e.clientX - ziehen[0]) * 0.01;
        this.neigung = Math.max(-1.4, Math.min(1.4, this.neigung + (e.clientY - ziehen[1]) * 0.01));
        ziehen = [e.clientX, e.clientY];
        this.zeichnen();
      });
    }

    // dreiecke in the part's own millimetres, lage its position, farbe "#rrggbb".
    hinzu(name, dreiecke, lage, farbe) {
      const [x, y, z] = lage || [0, 0, 0];
      this.teile.push({ name, farbe: farbeZahlen(farbe),
                        dreiecke: dreiecke.map(d => d.map(p => [p[0] + x, p[1] + y, p[2] + z])) });
    }

    // Draws the scene fitted to the canvas: the turned model's outline, as it falls on the screen, fills the
    // canvas up to a small margin on its longer side and sits in its middle.
    zeichnen() {
      const c = this.leinwand.getContext("2d");
      const B = this.leinwand.width, H = this.leinwand.height;
      c.clearRect(0, 0, B, H);
      const alle = [];
      let min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
      for (const t of this.teile) for (const d of t.dreiecke) for (const p of d) {
        for (let k = 0; k < 3; k++) { min[k] = Math.min(min[k], p[k]); max[k] = Math.max(max[k], p[k]); }
      }
      if (!isFinite(min[0])) return 0;
      const mitte = min.map((v, k) => (v + max[k]) / 2);
      const cd = Math.cos(this.drehung), sd = Math.sin(this.drehung), cn = Math.cos(this.neigung), sn = Math.sin(this.neigung);
      const drehen = p => {
        const x = p[0] - mitte[0], y = p[1] - mitte[1], z = p[2] - mitte[2];
        const x1 = cd * x - sd * y, y1 = sd * x + cd * y;
        return [x1, cn * y1 - sn * z, sn * y1 + cn * z];
      };
      const licht = [0.3, -0.5, 0.8];
      // Screen x is the turned x, screen y the turned z (upwards).
      let links = Infinity, rechts = -Infinity, unten = Infinity, oben = -Infinity;
      for (const t of this.teile) {
        for (const d of t.dreiecke) {
          const q = d.map(drehen);
          for (const p of q) {
            links = Math.min(links, p[0]); rechts = Math.max(rechts, p[0]);
            unten = Math.min(unten, p[2]); oben = Math.max(oben, p[2]);
          }
          const u = [q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]];
          const v = [q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]];
          const n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
          const l = Math.hypot(...n) || 1;
          const hell = 0.45 + 0.55 * Math.abs((n[0] * licht[0] + n[1] * licht[1] + n[2] * licht[2]) / l);
          alle.push({ q, tiefe: (q[0][1] + q[1][1] + q[2][1]) / 3, farbe: t.farbe.map(f => Math.round(f * hell)) });
        }
      }
      const rand = 0.05 * Math.min(B, H);
      const massstab = Math.min((B - 2 * rand) / ((rechts - links) || 1), (H - 2 * rand) / ((oben - unten) || 1));
      const mx = (links + rechts) / 2, mz = (unten + oben) / 2;
      alle.sort((a, b) => b.tiefe - a.tiefe);
      for (const d of alle) {
        c.beginPath();
        d.q.forEach((p, i) => {
          const sx = B / 2 + (p[0] - mx) * massstab, sy = H / 2 - (p[2] - mz) * massstab;
          if (i) c.lineTo(sx, sy); else c.moveTo(sx, sy);
        });
        c.closePath();
        c.fillStyle = `rgb(${d.farbe[0]},${d.farbe[1]},${d.farbe[2]})`;
        c.fill();
      }
      return alle.length;
    }
  }

  window.drei = { stlLesen, Szene };
})();
