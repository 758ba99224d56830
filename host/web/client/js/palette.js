// What the host's own floating palettes (« Calques », « Mesures ») share: moved by their title bar,
// kept where the title can still be caught.
export function movableByTitle(root) {
  const bar = root.querySelector(".title");
  let drag = null;
  bar.addEventListener("pointerdown", (e) => {
    if (e.target.closest("button")) return;
    bar.setPointerCapture(e.pointerId);
    const box = root.getBoundingClientRect();
    drag = { dx: e.clientX - box.left, dy: e.clientY - box.top };
  });
  bar.addEventListener("pointermove", (e) => {
    if (!drag) return;
    root.style.left = `${Math.max(0, Math.min(window.innerWidth - 60, e.clientX - drag.dx))}px`;
    root.style.top = `${Math.max(0, Math.min(window.innerHeight - 30, e.clientY - drag.dy))}px`;
    root.style.right = "auto";
    root.style.bottom = "auto";
  });
  bar.addEventListener("pointerup", () => { drag = null; });
}
