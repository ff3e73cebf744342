// Names the pages use for line icons, mapped to the drawings.
import {
  ArrowLeft, Building2, Calendar, Camera, Car, ChartColumn, Check, ChevronDown, ChevronLeft,
  ChevronRight, CircleCheck, CircleX, Clock, Copy, Database, Download, Eye, FileText, Funnel,
  History, House, Info, KeyRound, LayoutDashboard, Lock, LogOut, Megaphone, NotebookText, Phone,
  Plus, Printer, RefreshCw, Search, Settings, Shield, SquarePen, Trash2, TriangleAlert, Upload,
  User, Users, Wallet, Wrench, X,
} from 'lucide-vue-next'

export const icons = {
  dashboard: LayoutDashboard,
  building: Building2,
  home: House,
  wallet: Wallet,
  car: Car,
  wrench: Wrench,
  user: User,
  users: Users,
  ledger: NotebookText,
  megaphone: Megaphone,
  chart: ChartColumn,
  settings: Settings,
  history: History,
  plus: Plus,
  search: Search,
  download: Download,
  refresh: RefreshCw,
  edit: SquarePen,
  trash: Trash2,
  check: Check,
  close: X,
  logout: LogOut,
  key: KeyRound,
  copy: Copy,
  upload: Upload,
  print: Printer,
  'chevron-down': ChevronDown,
  'chevron-left': ChevronLeft,
  'chevron-right': ChevronRight,
  shield: Shield,
  database: Database,
  phone: Phone,
  clock: Clock,
  alert: TriangleAlert,
  'arrow-left': ArrowLeft,
  eye: Eye,
  filter: Funnel,
  lock: Lock,
  info: Info,
  calendar: Calendar,
  'file-text': FileText,
  camera: Camera,
  'check-circle': CircleCheck,
  'x-circle': CircleX,
}

/** The names that have a drawing; anything else draws `info`. */
export const iconNames = Object.keys(icons)

export function iconFor(name) {
  return Object.hasOwn(icons, name) ? name : 'info'
}
