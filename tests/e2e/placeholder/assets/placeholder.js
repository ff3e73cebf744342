// Stands in for the real front end while it is being built: proves module scripts run
// and that the bridge answers.
const out = document.getElementById('out');
try {
  const b = await window.hollenby.App.Bootstrap();
  out.textContent = JSON.stringify(b);
} catch (e) {
  out.textContent = 'Error: ' + e.message;
}
